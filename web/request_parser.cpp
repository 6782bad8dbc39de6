#include "web/request_parser.h"

#include <boost/beast/http/error.hpp>
#include <limits>

#include "web/request_limits.h"

namespace quav {

RequestParser::RequestParser() {
  header_limit(kHeaderLimit);
  // The body's limit depends on the target; the server sets it once the
  // header is read, before the body is. (Not boost::none: Beast 1.74 takes
  // a declared length to be over a limit of none.)
  body_limit(std::numeric_limits<std::uint64_t>::max());
}

void RequestParser::on_request_impl(http::verb method, boost::beast::string_view methodText,
                                    boost::beast::string_view target, int version,
                                    boost::beast::error_code& error) {
  gotRequestLine_ = true;
  // METHOD SP TARGET SP HTTP/1.1 CRLF
  headerBytes_ = methodText.size() + target.size() + 12;
  if (headerBytes_ > kRequestLineLimit) {
    requestLineTooLong_ = true;
    error = http::error::header_limit;
    return;
  }
  if (method == http::verb::unknown) {
    message_.method_string(methodText);
  } else {
    message_.method(method);
  }
  message_.target(target);
  message_.version(static_cast<unsigned>(version));
}

void RequestParser::on_field_impl(http::field name, boost::beast::string_view nameText,
                                  boost::beast::string_view value,
                                  boost::beast::error_code& error) {
  // NAME: VALUE CRLF
  const std::size_t bytes = nameText.size() + value.size() + 4;
  if (is_header_done()) {
    trailerBytes_ += bytes;
    if (trailerBytes_ > kHeaderLimit) error = http::error::header_limit;
    return;
  }
  headerBytes_ += bytes;
  if (headerBytes_ > kHeaderLimit) {
    error = http::error::header_limit;
    return;
  }
  message_.insert(name, nameText, value);
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length,
                                      boost::beast::error_code&) {
  // Beast has checked the declared length against the body limit.
  if (length) message_.body().reserve(static_cast<std::size_t>(*length));
}

std::size_t RequestParser::on_body_impl(boost::beast::string_view body, boost::beast::error_code&) {
  message_.body().append(body.data(), body.size());
  return body.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t, boost::beast::string_view extensions,
                                         boost::beast::error_code& error) {
  // Extensions mean nothing here; the buffer's cap already bounds them, this
  // says so whatever the cap.
  if (extensions.size() > kHeaderLimit) error = http::error::bad_chunk_extension;
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, boost::beast::string_view body,
                                              boost::beast::error_code&) {
  message_.body().append(body.data(), body.size());
  return body.size();
}

}  // namespace quav
