/*
 * Parses the text with Japan as the default region, turns away whatever is not a possible number
 * of country code 81, and copies its national format into the caller's buffer.
 */
#include "Unit1/PhonePlan.h"

#include <phonenumbers/phonenumberutil.h>

#include <cstring>
#include <string>

extern "C" __attribute__((visibility("default"))) int
pirum_phone_national(const char* text, std::size_t size, char* out, std::size_t capacity) {
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    try {
        const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
        PhoneNumber number;
        if (util.Parse(std::string(text, size), "JP", &number) !=
                PhoneNumberUtil::NO_PARSING_ERROR ||
            number.country_code() != 81 || !util.IsPossibleNumber(number))
            return -1;
        std::string formatted;
        util.Format(number, PhoneNumberUtil::NATIONAL, &formatted);
        // No terminating zero is written, so the returned length alone marks the end:
        // "03-1234-5678" fits a capacity of 12, while 11 gives -1 and leaves the buffer untouched.
        if (formatted.size() > capacity) return -1;
        std::memcpy(out, formatted.data(), formatted.size());
        return int(formatted.size());
    } catch (...) {
        return -1; // nothing may leave a C function
    }
}
