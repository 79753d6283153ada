#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

#include <functional>
#include <optional>

// The settings file's encoding, told by its byte-order mark, and the way
// between its bytes and the Windows-932 text the document reads. A file in
// UTF-16 (either byte order) or UTF-8 with a mark is read as such and written
// back so, with its mark, as the Windows profile API keeps a Unicode file.
// Without a mark, a file is told by its first section header: UTF-16 of
// either byte order when that header's ASCII characters each have a NUL byte
// beside them (then written back in it, without a mark), else Windows-932,
// which passes unchanged. A file with NUL bytes and no header in any of the
// three cannot be told.
//
// In the document's text, characters that Windows-932 cannot hold are
// carried (Cp932::encodeCarrying), so every line the save does not change
// goes back to exactly its bytes, invalid ones included:
// - UTF-16: every code unit, a lone surrogate too; an odd last byte stays the
//   file's last byte, so that nothing after it is shifted out of step;
// - UTF-8: a lone surrogate, which it cannot hold, is written as U+FFFD;
//   a line that is not UTF-8 (Windows-932 values that another program
//   wrote into the file) is read as Windows-932, and kept as its bytes while
//   it is not changed; a changed one is written as UTF-8. One that reads as
//   some UTF-8 line of the file does is written in UTF-8 too (the two could
//   not be told apart), and a line written with the text of a kept one is
//   kept like it: either way the file reads the same.
class IniEncoding {
public:
    enum Kind { Cp932, Utf8, Utf16LE, Utf16BE };

    // Takes the file's bytes and gives the document's text, or nullopt when
    // the file's encoding cannot be told.
    std::optional<QByteArray> load(const QByteArray& file);
    // A new file: Windows-932.
    void clear();

    // Writes the file's bytes for the document's text, which comes in pieces
    // in file order; what was loaded gives the bytes loaded. Converted a piece
    // of whole lines at a time, so that a save takes no more memory than the
    // document and a piece: nothing of the whole is copied.
    class Saver {
    public:
        // `out` writes the file's bytes and gives 0 or the problem that ends the save.
        Saver(IniEncoding& encoding, std::function<int(QByteArrayView)> out);
        // False once the save has failed.
        bool add(QByteArrayView text);
        // The rest; 0 or the problem that ended the save.
        int finish();
        // The file reads back as the text given: every byte formed a character
        // that the file holds as itself (not so in a Unicode file for bytes
        // that form none, or a character in another of its Windows-932 codes).
        bool sameText() const { return sameText_; }

    private:
        void convert(QByteArrayView text);
        void write(QByteArrayView bytes);
        void writeUtf8Lines(QByteArrayView text);

        IniEncoding& encoding_;
        std::function<int(QByteArrayView)> out_;
        QByteArray buffer_;
        qsizetype linesEnd_ = 0;     // where the whole lines in buffer_ end
        QSet<QByteArray> stillKept_; // UTF-8: the kept lines that are still there
        int why_ = 0;
        bool sameText_ = true;
    };

    Kind kind() const { return kind_; }
    bool unicode() const { return kind_ != Cp932; }
    // The document's text as the file reads it back once it is saved: in a
    // Unicode file, the text's characters in their usual codes, U+FFFD for
    // bytes that form none (and in UTF-8, for a lone surrogate).
    QByteArray held(const QByteArray& text) const;

private:
    QByteArray loadUtf8(QByteArrayView body);
    QByteArray loadUtf16(QByteArrayView body);

    Kind kind_ = Cp932;
    bool mark_ = true;   // UTF-16: the file began with its byte-order mark
    QByteArray oddByte_; // UTF-16: a last byte without its pair
    // UTF-8: the texts of the lines that are not UTF-8, kept as their bytes.
    QSet<QByteArray> kept_;
};
