#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

// The settings file's encoding, told by its byte-order mark, and the way
// between its bytes and the Windows-932 text the document reads. A file in
// UTF-16 (either byte order) or UTF-8 with a mark is read as such and written
// back so, with its mark, as the Windows profile API keeps a Unicode file;
// any other file is Windows-932 and passes unchanged.
//
// In the document's text, characters that Windows-932 cannot hold are
// carried (Cp932::encodeCarrying), so every line the save does not change
// goes back to exactly its bytes, invalid ones included:
// - UTF-16: every code unit, a lone surrogate too; an odd last byte stays the
//   file's last byte, so that nothing after it is shifted out of step;
// - UTF-8: a line that is not UTF-8 (Windows-932 values that another program
//   wrote into the file) is read as Windows-932, and kept as its bytes while
//   it is not changed; a changed one is written as UTF-8. One that reads as
//   some UTF-8 line of the file does is written in UTF-8 too (the two could
//   not be told apart), and a line written with the text of a kept one is
//   kept like it: either way the file reads the same.
class IniEncoding {
public:
    enum Kind { Cp932, Utf8, Utf16LE, Utf16BE };

    // Takes the file's bytes and gives the document's text.
    QByteArray load(const QByteArray& file);
    // The file's bytes for the document's text; what was loaded gives the
    // bytes loaded.
    QByteArray save(const QByteArray& text);
    // A new file: Windows-932.
    void clear();

    Kind kind() const { return kind_; }
    bool unicode() const { return kind_ != Cp932; }

private:
    QByteArray loadUtf8(QByteArrayView body);
    QByteArray saveUtf8(const QByteArray& text);

    Kind kind_ = Cp932;
    QByteArray oddByte_; // UTF-16: a last byte without its pair
    // UTF-8: the texts of the lines that are not UTF-8, kept as their bytes.
    QSet<QByteArray> kept_;
};
