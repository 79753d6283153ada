#pragma once
#include <QString>
#include <exception>

// The platform's general error. Whatever escapes an event handler ends in the
// application's error box (TApplication::ShowException).
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
