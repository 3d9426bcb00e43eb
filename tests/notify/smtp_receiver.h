// A local SMTP receiver on a free loopback port, for one connection: TLS from the first byte
// (smtps), after STARTTLS, or a server that offers no STARTTLS at all. Its certificate is made when
// the receiver is, for 127.0.0.1, and written to a file a client can trust. It records what the
// client said and whether TLS was on when it said it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qinglan::test_support {

class SmtpReceiver {
 public:
  enum class Mode { kSmtps, kStartTls, kNoStartTls };

  struct Said {
    std::vector<std::string> commands;  // every command line, AUTH's answer decoded
    bool auth_over_tls = false;
    bool auth_seen = false;
    std::string user;
    std::string password;
    std::string mail_from;
    std::vector<std::string> rcpt_to;
    std::string data;  // the message, without the final "."
    bool data_over_tls = false;
  };

  // cert_file: where the certificate (PEM) is written for the client to trust.
  SmtpReceiver(Mode mode, const std::string& cert_file) : mode_(mode) {
    MakeCertificate(cert_file);
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The socket API takes the address through its generic type.
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(listener_, 4);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SmtpReceiver() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    if (key_ != nullptr) EVP_PKEY_free(key_);
    if (cert_ != nullptr) X509_free(cert_);
  }
  SmtpReceiver(const SmtpReceiver&) = delete;
  SmtpReceiver& operator=(const SmtpReceiver&) = delete;

  [[nodiscard]] int port() const { return port_; }
  // Waits for the connection's end (at most a few seconds) and gives what was said.
  Said Wait() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return said_;
  }

 private:
  void MakeCertificate(const std::string& file) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert_, cert_, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      X509_add_ext(cert_, extension, -1);
      X509_EXTENSION_free(extension);
    }
    X509_sign(cert_, key_, EVP_sha256());
    if (FILE* out = std::fopen(file.c_str(), "w")) {
      PEM_write_X509(out, cert_);
      std::fclose(out);
    }
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert_);
    SSL_CTX_use_PrivateKey(ctx_, key_);
  }

  // One line from the client, without its CR LF; false when the connection ended.
  bool ReadLine(std::string& line) {
    line.clear();
    char c = 0;
    while (true) {
      const int n = ssl_ != nullptr ? SSL_read(ssl_, &c, 1) : static_cast<int>(::recv(fd_, &c, 1, 0));
      if (n <= 0) return false;
      if (c == '\n') break;
      line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  void Write(const std::string& text) {
    if (ssl_ != nullptr) {
      SSL_write(ssl_, text.data(), static_cast<int>(text.size()));
    } else {
      ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }
  }
  bool StartTls() {
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    return SSL_accept(ssl_) == 1;
  }
  static std::string Decoded(const std::string& base64) {
    return QByteArray::fromBase64(QByteArray::fromStdString(base64)).toStdString();
  }
  // "\0user\0password", as AUTH PLAIN sends it.
  void Plain(const std::string& base64, Said& said) {
    const std::string plain = Decoded(base64);
    const std::size_t first = plain.find('\0');
    const std::size_t second = plain.find('\0', first + 1);
    if (first != std::string::npos && second != std::string::npos) {
      said.user = plain.substr(first + 1, second - first - 1);
      said.password = plain.substr(second + 1);
    }
  }

  void Serve() {
    pollfd waiting{listener_, POLLIN, 0};
    for (int tries = 0; tries < 300 && !stop_; ++tries) {
      if (::poll(&waiting, 1, 50) > 0) break;
    }
    if ((waiting.revents & POLLIN) == 0) return;
    fd_ = ::accept(listener_, nullptr, nullptr);
    if (fd_ < 0) return;
    timeval timeout{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Said said;
    if (mode_ != Mode::kSmtps || StartTls()) Converse(said);
    if (ssl_ != nullptr) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
    std::lock_guard lock(mutex_);
    said_ = said;
  }

  void Converse(Said& said) {
    Write("220 receiver ESMTP\r\n");
    std::string line;
    while (ReadLine(line)) {
      const std::string verb = line.substr(0, line.find(' '));
      said.commands.push_back(line);
      if (verb == "EHLO" || verb == "HELO") {
        std::string reply = "250-receiver\r\n";
        if (mode_ == Mode::kStartTls && ssl_ == nullptr) reply += "250-STARTTLS\r\n";
        reply += "250-AUTH PLAIN\r\n250 8BITMIME\r\n";
        Write(reply);
      } else if (verb == "STARTTLS" && mode_ == Mode::kStartTls && ssl_ == nullptr) {
        Write("220 go ahead\r\n");
        if (!StartTls()) return;
      } else if (verb == "AUTH") {
        said.auth_seen = true;
        said.auth_over_tls = ssl_ != nullptr;
        if (line.size() > 11) {
          Plain(line.substr(11), said);  // "AUTH PLAIN <initial response>"
        } else {
          Write("334 \r\n");
          if (!ReadLine(line)) return;
          Plain(line, said);
        }
        Write("235 accepted\r\n");
      } else if (verb == "MAIL") {
        said.mail_from = line.substr(line.find(':') + 1);
        Write("250 ok\r\n");
      } else if (verb == "RCPT") {
        said.rcpt_to.push_back(line.substr(line.find(':') + 1));
        Write("250 ok\r\n");
      } else if (verb == "DATA") {
        Write("354 go on\r\n");
        said.data_over_tls = ssl_ != nullptr;
        while (ReadLine(line) && line != ".") said.data += line + "\r\n";
        Write("250 queued\r\n");
      } else if (verb == "QUIT") {
        Write("221 bye\r\n");
        return;
      } else {
        Write("502 not here\r\n");
      }
    }
  }

  Mode mode_;
  int listener_ = -1;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  Said said_;
};

}  // namespace qinglan::test_support
