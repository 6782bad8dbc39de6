#pragma once
// The errno values a failed call's RunTimeError::systemError may hold. The
// Windows C runtime lacks a few of POSIX's; they get values of their own here
// (Windows's file layer never reports them, but code that tells them apart
// builds on both systems).

#include <cerrno>

#ifndef EDQUOT
#define EDQUOT 10069  // WSAEDQUOT, Windows's own number for it
#endif
