#pragma once
#include <QString>
#include <exception>
#include <new>

// The platform's general error. Whatever escapes an event handler ends in the
// application's error box (TApplication::ShowException).
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    // A failure from a library, told in the user's words: what happened, and
    // the library's own text after it.
    static Exception From(const std::exception& e) {
        if (const auto* ours = dynamic_cast<const Exception*>(&e)) return *ours;
        const QString detail = QString::fromLocal8Bit(e.what());
        if (dynamic_cast<const std::bad_alloc*>(&e))
            return Exception(QStringLiteral("メモリが足りません (%1)").arg(detail));
        return Exception(QStringLiteral("予期しないエラーが起きました (%1)").arg(detail));
    }

private:
    QString message_;
    QByteArray utf8_;
};
