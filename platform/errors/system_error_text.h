#pragma once
// The operating system's words for an errno value ("No space left on device"),
// always in English, whatever the locale: quavsongs's other messages, its
// manual and the scripts that read its standard error are English, and the web
// editor's answer goes to a browser whose language is not the server's.

#include <string>

namespace quav {

std::string SystemErrorText(int error);

}  // namespace quav
