#pragma once
// The numbering plan's grouping of a Japanese phone number, in a module of
// its own: libphonenumber and the libraries under it (protobuf, abseil) are
// loaded on the first phone number, not linked at every start.
#include <cstddef>

#define PIRUM_PHONE_PLAN_MODULE "libpirumphoneplan.so"
#define PIRUM_PHONE_PLAN_FUNCTION "pirum_phone_national"

extern "C" {
// `text` (UTF-8, `size` bytes) as a Japanese number in its national format
// ("03-1234-5678") into `out`; returns its length, or -1 when the text is no
// possible Japanese number or `out` is too short.
using PirumPhoneNational = int (*)(const char* text, std::size_t size, char* out,
                                   std::size_t capacity);
}
