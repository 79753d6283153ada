#include "Base/Text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>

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

// A lead byte that no character has, then a byte that is never a second
// byte: no encoder of Windows-932 writes this pair, whatever the text.
constexpr unsigned char carryMark[] = {0x85, 0xFF};
constexpr int carryMarkSize = 2;
constexpr int carryDigits = 5;
constexpr int carrySize = carryMarkSize + carryDigits;

// The character carried at `at`, or nullopt when no carried character starts there.
std::optional<char32_t> carriedAt(const char* at, size_t left) {
    if (left < carrySize || static_cast<unsigned char>(at[0]) != carryMark[0] ||
        static_cast<unsigned char>(at[1]) != carryMark[1])
        return std::nullopt;
    char32_t code = 0;
    for (int i = carryMarkSize; i < carrySize; ++i) {
        const auto digit = static_cast<unsigned char>(at[i]);
        if ((digit & 0xE0) != 0xC0) return std::nullopt;
        code = (code << 5) | (digit & 0x1F);
    }
    if (code > 0x10FFFF) return std::nullopt;
    return code;
}

void appendCarried(AnsiString& out, char32_t code) {
    for (const unsigned char b : carryMark)
        out += char(b);
    for (int shift = 5 * (carryDigits - 1); shift >= 0; shift -= 5)
        out += char(0xC0 | ((code >> shift) & 0x1F));
}

void appendCode(QString& out, char32_t code) {
    if (code > 0xFFFF)
        out += QString::fromUcs4(&code, 1);
    else
        out += QChar(char16_t(code)); // a lone surrogate stays one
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
            if (const auto code = carriedAt(in, inLeft)) {
                appendCode(out, *code);
                in += carrySize;
                inLeft -= carrySize;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                continue;
            }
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

namespace {

// Splits the text until each part either has a form that reads back as
// itself or is one character: most texts take one conversion and one check,
// and a long one with a few odd characters is tried in pieces of about 1024.
void encodeCarryingInto(AnsiString& out, QStringView text) {
    if (text.isEmpty()) return;
    if (const auto bytes = Cp932::encode(text.toString()); bytes && Cp932::decode(*bytes) == text) {
        out += *bytes;
        return;
    }
    const bool pair = text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
    if (text.size() == 1 || pair) {
        appendCarried(out, pair ? QChar::surrogateToUcs4(text[0], text[1]) : text[0].unicode());
        return;
    }
    const qsizetype parts = std::max<qsizetype>(2, text.size() / 1024);
    qsizetype from = 0;
    for (qsizetype part = 1; part <= parts; ++part) {
        qsizetype to = text.size() * part / parts;
        if (to < text.size() && text[to - 1].isHighSurrogate() && text[to].isLowSurrogate()) ++to;
        if (to <= from) continue;
        encodeCarryingInto(out, text.sliced(from, to - from));
        from = to;
    }
}

} // namespace

AnsiString encodeCarrying(const QString& text) {
    // In pieces, so that a whole file's text is never copied and decoded
    // again at once: the pieces' copies stay small.
    constexpr qsizetype piece = 1 << 16;
    AnsiString out;
    out.reserve(text.size());
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = std::min(text.size(), from + piece);
        if (to < text.size() && text[to - 1].isHighSurrogate() && text[to].isLowSurrogate()) ++to;
        encodeCarryingInto(out, QStringView(text).sliced(from, to - from));
        from = to;
    }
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
