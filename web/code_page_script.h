#pragma once
// /code-page.js, the page's module that tells which characters the song file
// can hold, made from the program's own CP437 table so the page never keeps
// a copy of it: `export const storable = "..."` listing every character a
// text may hold besides ASCII.

#include <string>

namespace quav {

std::string CodePageScript();

}  // namespace quav
