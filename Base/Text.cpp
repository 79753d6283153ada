#include "Base/Text.h"

#include <cerrno>
#include <iconv.h>

namespace {

// One converter per direction and thread; iconv_open is too costly per call.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // reset shift state
        return cd_;
    }

private:
    iconv_t cd_;
};

iconv_t toUtf8() {
    thread_local Converter c("UTF-8", "CP932");
    return c.get();
}
iconv_t fromUtf8() {
    thread_local Converter c("CP932", "UTF-8");
    return c.get();
}

// Decodes, calling invalid(byte) for each byte that does not form a character.
template <typename Invalid> QString decodeWith(const AnsiString& bytes, Invalid invalid) {
    QString out;
    if (bytes.isEmpty()) return out;
    out.reserve(bytes.size());
    iconv_t cd = toUtf8();
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    QByteArray buf(int(inLeft * 3 + 8), Qt::Uninitialized);
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = size_t(buf.size());
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out += QString::fromUtf8(buf.constData(), o - buf.constData());
        if (r == size_t(-1) && errno != E2BIG) {
            invalid(out, static_cast<unsigned char>(*in));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace

namespace Cp932 {

QString decode(const AnsiString& bytes) {
    return decodeWith(bytes, [](QString& out, unsigned char) { out += QChar(0xFFFD); });
}

std::optional<AnsiString> encode(const QString& text) {
    AnsiString out;
    if (text.isEmpty()) return out;
    if (!text.isValidUtf16()) return std::nullopt; // a lone surrogate is no character
    QByteArray utf8 = text.toUtf8();
    iconv_t cd = fromUtf8();
    char* in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    out.resize(int(inLeft * 2 + 8));
    char* o = out.data();
    size_t oLeft = size_t(out.size());
    if (iconv(cd, &in, &inLeft, &o, &oLeft) == size_t(-1)) return std::nullopt;
    out.resize(int(o - out.constData()));
    return out;
}

} // namespace Cp932

QString caseKey(const AnsiString& text) {
    // Invalid bytes become private-use characters no valid byte pair decodes to.
    return decodeWith(text, [](QString& out, unsigned char b) { out += QChar(0xF700 + b); })
        .toCaseFolded();
}

bool sameTextIgnoringCase(const AnsiString& a, const AnsiString& b) {
    if (a == b) return true;
    return caseKey(a) == caseKey(b);
}
