/*
 * Finds where one HTTP request ends in a buffer that fills bit by bit. Scan takes the head line by
 * line, first the request line and then the fields through HeaderLine; after the blank line it
 * waits until the announced body length has arrived too. Complete and Refused are final until
 * Reset. The buffer may move between calls, since only offsets and copied strings are kept.
 */
#include "Store_RequestReader.h"

#include <cctype>

namespace Tarnwick::Store {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool ExpectsBody(std::string_view method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

} // namespace

RequestReader::State RequestReader::Refuse(int status, const char* reason)
{
    refusal_ = status;
    reason_ = reason;
    return state_ = State::Refused;
}

// Incomplete is the answer for an accepted line and means go on. Checks that need the whole head
// wait until Scan has seen the blank line.
RequestReader::State RequestReader::HeaderLine(std::string_view line)
{
    if (++headerCount_ > limits_.maxHeaderCount)
        return Refuse(431, "request headers too large");
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return Refuse(400, "malformed header line");
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameName(name, "Content-Length")) {
        // Two lengths would leave the end of the body ambiguous, so a second one is refused even
        // when both agree.
        if (haveLength_)
            return Refuse(400, "repeated header");
        if (value.empty() || value.size() > 12)
            return Refuse(400, "malformed Content-Length");
        std::size_t length = 0;
        for (char c : value) {
            if (c < '0' || c > '9')
                return Refuse(400, "malformed Content-Length");
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        haveLength_ = true;
        contentLength_ = length;
    } else if (SameName(name, "Transfer-Encoding")) {
        chunked_ = true;
    } else if (SameName(name, "Expect")) {
        expectContinue_ = SameName(value, "100-continue");
    }
    return State::Incomplete;
}

RequestReader::State RequestReader::Scan(std::string_view input)
{
    if (state_ != State::Incomplete)
        return state_;
    if (headEnd_ == 0) {
        for (;;) {
            const std::size_t end = input.find('\n', pos_);
            if (end == std::string_view::npos) {
                // The unfinished line is measured as well, or a line that never ends could grow
                // the buffer without limit.
                const std::size_t pending = input.size() - pos_;
                if (!haveRequestLine_ && pending > limits_.maxRequestLine)
                    return Refuse(414, "request line too long");
                if (haveRequestLine_ && pos_ - lineEnd_ + pending > limits_.maxHeaderBytes)
                    return Refuse(431, "request headers too large");
                return State::Incomplete;
            }
            const std::string_view line = Trim(input.substr(pos_, end - pos_));
            const std::size_t next = end + 1;
            if (!haveRequestLine_) {
                if (end - pos_ > limits_.maxRequestLine)
                    return Refuse(414, "request line too long");
                const auto space = line.find(' ');
                // In "GET /Users/5.json HTTP/1.1" the spaces are at 3 and 17, so the target is the
                // 13 characters from 4. Without a second space the target runs to the end of the
                // line; without a first one the method takes the whole line and the target stays
                // empty.
                const auto second = space == std::string_view::npos ? space : line.find(' ', space + 1);
                method_ = std::string(line.substr(0, space));
                if (space != std::string_view::npos)
                    target_ = std::string(line.substr(space + 1, second == std::string_view::npos ? second
                                                                                             : second - space - 1));
                haveRequestLine_ = true;
                lineEnd_ = next;
                pos_ = next;
                continue;
            }
            // Counted from the end of the request line, so the budget covers the field lines
            // together, not each one.
            if (next - lineEnd_ > limits_.maxHeaderBytes)
                return Refuse(431, "request headers too large");
            pos_ = next;
            if (line.empty()) {
                headEnd_ = next;
                break;
            }
            if (HeaderLine(line) == State::Refused)
                return state_;
        }
        // Bodies are framed by length alone, so Transfer-Encoding is refused even next to a
        // Content-Length.
        if (chunked_)
            return Refuse(411, "a body needs a Content-Length");
        if (!haveLength_ && ExpectsBody(method_))
            return Refuse(411, "a body needs a Content-Length");
        if (contentLength_ > limits_.maxBodyBytes)
            return Refuse(413, "body larger than 64 KiB");
    }
    // Bytes beyond this size belong to the next request and are left to the caller.
    if (input.size() >= headEnd_ + contentLength_)
        return state_ = State::Complete;
    return State::Incomplete;
}

} // namespace Tarnwick::Store
