#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tarnwick::Store {

struct RequestLimits {
    std::size_t maxRequestLine = 8 * 1024;
    std::size_t maxHeaderCount = 64;
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 64 * 1024;
};

// Frames one HTTP/1.1 request at the front of a connection's input while it arrives, so that a
// limit is refused as soon as it is passed instead of after the whole header block is buffered.
// It checks only what framing needs; the request itself is parsed later.
class RequestReader {
public:
    enum class State { Incomplete, Complete, Refused };

    RequestReader() = default;
    explicit RequestReader(RequestLimits limits) : limits_(limits) {}

    // `input` is everything received and not yet consumed; it only grows between calls until
    // Reset. Scanning resumes where the previous call stopped.
    State Scan(std::string_view input);
    // After Complete: bytes of the request (head and body) at the front of the input.
    std::size_t RequestSize() const { return headEnd_ + contentLength_; }
    // After Refused: the status to answer with (400, 411, 413, 414, 431) and why.
    int RefusalStatus() const { return refusal_; }
    const char* RefusalReason() const { return reason_; }
    const std::string& Method() const { return method_; }
    const std::string& Target() const { return target_; }
    bool ExpectsContinue() const { return expectContinue_; }
    // The head has arrived; the body may still be on its way.
    bool HeadComplete() const { return headEnd_ != 0; }
    // Starts over for the next request on the same connection.
    void Reset() { *this = RequestReader(limits_); }

private:
    State Refuse(int status, const char* reason);
    State HeaderLine(std::string_view line);

    RequestLimits limits_;
    State state_ = State::Incomplete;
    std::size_t pos_ = 0;     // start of the next unread line
    std::size_t headEnd_ = 0; // just after the empty line
    bool haveRequestLine_ = false;
    std::size_t lineEnd_ = 0; // just after the request line
    std::size_t headerCount_ = 0;
    std::size_t contentLength_ = 0;
    bool haveLength_ = false;
    bool chunked_ = false;
    bool expectContinue_ = false;
    int refusal_ = 0;
    const char* reason_ = "";
    std::string method_;
    std::string target_;
};

} // namespace Tarnwick::Store
