#pragma once
// The server's request parser: Beast's basic_parser gathering the whole body
// in a string, as Beast's own request_parser does, with two differences that
// keep what a client sends after the header out of the header. Trailer
// fields are counted against the header limit and dropped, never merged into
// the header (a token or If-Match sent only in a trailer is not there). The
// request line and the fields are counted in bytes as they are parsed, so the
// limits hold whatever pieces the bytes arrive in.
//
// Lines the parser has not finished (a chunk-size line, its extensions, the
// trailer section) wait in the connection's buffer, which the server caps at
// kHeaderLimit; no line can grow past that.

#include <boost/beast/http/basic_parser.hpp>
#include <cstdint>

#include "web/http_message.h"

namespace quav {

class RequestParser final : public http::basic_parser<true> {
 public:
  RequestParser();

  HttpRequest& get() { return message_; }
  HttpRequest release() { return std::move(message_); }
  // The request line was over kRequestLineLimit (the parse then fails with
  // http::error::header_limit).
  bool RequestLineTooLong() const { return requestLineTooLong_; }
  // The request line was read whole.
  bool GotRequestLine() const { return gotRequestLine_; }

 private:
  void on_request_impl(http::verb method, boost::beast::string_view methodText,
                       boost::beast::string_view target, int version,
                       boost::beast::error_code& error) override;
  void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override {}
  void on_field_impl(http::field name, boost::beast::string_view nameText,
                     boost::beast::string_view value, boost::beast::error_code& error) override;
  void on_header_impl(boost::beast::error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                         boost::beast::error_code& error) override;
  std::size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code&) override;
  void on_chunk_header_impl(std::uint64_t, boost::beast::string_view extensions,
                            boost::beast::error_code& error) override;
  std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body,
                                 boost::beast::error_code&) override;
  void on_finish_impl(boost::beast::error_code&) override {}

  HttpRequest message_;
  std::size_t headerBytes_ = 0;
  std::size_t trailerBytes_ = 0;
  bool gotRequestLine_ = false;
  bool requestLineTooLong_ = false;
};

}  // namespace quav
