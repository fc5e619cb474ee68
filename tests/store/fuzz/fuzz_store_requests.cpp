// libFuzzer target: bytes from a client through the store's framing and, when a request is whole,
// its parsing, routing and rules against a real database. "TOKEN" in the input stands for a valid
// bearer token, so that the writing paths are reached too.
#include "Store_Clock.h"
#include "Store_Database.h"
#include "Store_Options.h"
#include "Store_PasswordHasher.h"
#include "Store_RequestReader.h"
#include "Store_Server.h"
#include "Store_Service.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Tarnwick::Store;

namespace {

// The members are built in the order they are declared: the service takes the database, hasher and
// clock, and the server takes the service, so moving one below its user would break the set-up.
// The directory is created inside the database's initializer, before its file is opened.
struct Fixture {
    Fixture()
        : dir(std::filesystem::temp_directory_path() / ("tarnwick-fuzz-" + std::to_string(getpid()))),
          db((std::filesystem::create_directories(dir), (dir / "store.sqlite3").string())), hasher(2, HashCost::Minimum),
          service(db, hasher, "", 3600, clock), server(Options(), service)
    {
        // The answer to the registration is not looked at; the login below decides whether the
        // fixture is usable.
        const std::string reg = R"({"login":"fuzzer","password":"password1","nickname":"F"})";
        server.Answer(Request("POST", "/accounts/register", reg));
        const std::string answer = server.Answer(Request("POST", "/accounts/login", R"({"login":"fuzzer","password":"password1"})"));
        // Answer returns a whole HTTP response, so the body starts 4 characters after the start of
        // the blank line. Parsing without exceptions turns a bad body into an empty token, which
        // the length check catches.
        const auto body = nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
        token = body.is_object() ? body.value("token", "") : "";
        if (token.size() != 64)
            std::abort();
    }
    static std::string Request(const std::string& method, const std::string& path, const std::string& body)
    {
        return method + " " + path + " HTTP/1.1\r\nHost: a\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
    }
    std::filesystem::path dir;
    Database db;
    PasswordHasher hasher;
    SystemClock clock;
    Service service;
    HttpServer server;
    std::string token;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first input and kept for the later ones, so what one input writes to the
    // database is there for the next.
    static Fixture* fixture = new Fixture();
    std::string input(reinterpret_cast<const char*>(data), size);
    // The search goes on after the 64 characters just put in: in "TOKENTOKEN" the second match is
    // found at 64.
    for (std::size_t at = input.find("TOKEN"); at != std::string::npos; at = input.find("TOKEN", at + 64))
        input.replace(at, 5, fixture->token);

    RequestReader reader;
    // In two parts, as bytes arrive: scanning resumes where it stopped.
    reader.Scan(std::string_view(input).substr(0, input.size() / 2));
    // The second scan gets the input from its start, not just the other half.
    switch (reader.Scan(input)) {
    case RequestReader::State::Refused: {
        const int status = reader.RefusalStatus();
        if (status != 400 && status != 411 && status != 413 && status != 414 && status != 431)
            std::abort();
        break;
    }
    case RequestReader::State::Complete: {
        // Checked before the cut, because substr would quietly shorten a size past the end.
        if (reader.RequestSize() > input.size())
            std::abort();
        const std::string answer = fixture->server.Answer(input.substr(0, reader.RequestSize()));
        if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.find("\r\nDate: ") == std::string::npos)
            std::abort();
        break;
    }
    case RequestReader::State::Incomplete:
        break;
    }
    return 0;
}
