#pragma once
// A bare TCP server on 127.0.0.1 for answers that an HTTP server library does
// not write, such as a head that arrives line by line. For every connection it
// reads the request head, then sends its script piece by piece, pausing before
// each piece as told, and closes the connection. Serves from construction until
// destruction; destruction cuts every pause short.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct ScriptPiece {
    std::chrono::milliseconds pause{0};
    std::string bytes;
};

class ScriptedSocketServer {
public:
    explicit ScriptedSocketServer(std::vector<ScriptPiece> script);
    ~ScriptedSocketServer();
    ScriptedSocketServer(const ScriptedSocketServer&) = delete;
    ScriptedSocketServer& operator=(const ScriptedSocketServer&) = delete;

    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
