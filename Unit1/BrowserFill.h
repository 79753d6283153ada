#pragma once
// The browser extension's fill, as Pirum answers it: the page's fields come
// in (through our native-messaging host and the instance socket), what to
// set in each goes back, for the person shown. No widgets: the window hands
// in what its rows show and hears what was filled.
#include "Unit1/FormFields.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

class BrowserFill {
public:
    // What the rows show now, for the person shown.
    using PersonShown = std::function<FormFields::Person()>;
    // After each fill: the page and the note the page shows.
    struct Filled {
        QString url, title, pageText, note;
    };
    using FilledHandler = std::function<void(const Filled&)>;

    BrowserFill(PersonShown person, FilledHandler filled);
    ~BrowserFill();
    BrowserFill(const BrowserFill&) = delete;
    BrowserFill& operator=(const BrowserFill&) = delete;

    // The answer to one "fill" request (JSON in, JSON out, one line).
    QByteArray Answer(const QByteArray& request, QDate today) const;

    // Answers the word "fill" on the instance socket from now on.
    void Serve();

    // Turned off, every fill is answered with an error the page shows.
    void SetEnabled(bool on) { enabled_ = on; }

    // How long a fill request may be on the socket: a form's fields and a
    // page's text.
    static constexpr qsizetype MaxRequest = 4 * 1024 * 1024;

private:
    PersonShown person_;
    FilledHandler filled_;
    bool serving_ = false;
    bool enabled_ = true;
};
