/*
 * Accepts SMTP connections one at a time on a background thread, answers each command with a fixed
 * success code, and stores every DATA body as one string for tests to read. start binds a free
 * loopback port and launches the accept loop. stop shuts the listener, which makes accept fail so
 * the thread can be joined. messages and clear take the mutex, because the accept thread appends
 * while tests read.
 */
#pragma once
// A plain-text SMTP listener on loopback that accepts every message and keeps it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

class FakeSmtp {
 public:
  ~FakeSmtp() { stop(); }

  void start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Port 0 in bind lets the kernel choose, and getsockname reads the chosen port back for
    // port().
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 8);
    thread_ = std::thread([this] { serve(); });
  }

  void stop() {
    // A second call, such as the destructor's after a test already stopped, returns here because
    // listener_ is -1.
    if (listener_ < 0) return;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    listener_ = -1;
    if (thread_.joinable()) thread_.join();
  }

  int port() const { return port_; }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  void serve() {
    for (;;) {
      // accept fails once stop has shut the listener, and that ends the thread.
      const int conn = ::accept(listener_, nullptr, nullptr);
      if (conn < 0) return;
      // Sessions run one at a time, so a second client waits in the backlog until this one quits
      // or disconnects.
      session(conn);
      ::close(conn);
    }
  }

  static void say(int conn, const std::string& line) {
    const auto text = line + "\r\n";
    (void)!::write(conn, text.data(), text.size());
  }

  void session(int conn) {
    say(conn, "220 fake ESMTP");
    std::string buffer;
    bool inData = false;
    std::string data;
    char chunk[4096];
    for (;;) {
      const auto n = ::read(conn, chunk, sizeof chunk);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
      // Handles every complete CRLF line in the buffer. A partial line stays for the next read.
      for (auto eol = buffer.find("\r\n"); eol != std::string::npos; eol = buffer.find("\r\n")) {
        const auto line = buffer.substr(0, eol);
        buffer.erase(0, eol + 2);
        if (inData) {
          if (line == ".") {
            inData = false;
            {
              std::lock_guard lock(mutex_);
              messages_.push_back(data);
            }
            data.clear();
            say(conn, "250 queued");
          } else {
            // Body lines are joined with LF in place of CRLF.
            data += line + "\n";
          }
          continue;
        }
        // Commands are matched on their first four characters. MAIL, RCPT and any other command
        // get 250.
        const auto verb = line.substr(0, 4);
        if (verb == "EHLO" || verb == "HELO")
          say(conn, "250 fake");
        else if (verb == "DATA") {
          inData = true;
          say(conn, "354 go on");
        } else if (verb == "QUIT") {
          say(conn, "221 bye");
          return;
        } else {
          say(conn, "250 ok");
        }
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

}  // namespace orv::test
