#pragma once
// The browser extension's fill, as Pirum answers it: the page's fields come
// in (through our native-messaging host and the instance socket), what to
// set in each goes back, for the person shown. No widgets: the window hands
// in what its rows show and hears what was filled.
#include "Unit1/FormFields.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "Platform/System/InstanceSocket.h"

// Which of the browsers that keep a port open to us is asked to fill its
// page: the one that filled last, else the one that connected last.
class BrowserChoice {
public:
    void Connected(const QByteArray& id);
    void Gone(const QByteArray& id);
    void Filled(const QByteArray& id);
    std::optional<QByteArray> Chosen() const;

private:
    QList<QByteArray> connected_; // the oldest first
    QByteArray filled_;
};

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
    // A request naming the browser ("browser") makes it the one asked next.
    QByteArray Answer(const QByteArray& request, QDate today);

    // Answers the word "fill" on the instance socket from now on, and keeps
    // the browsers' ports ("browser <id>") open.
    void Serve();

    // A browser can be asked to fill its page (one is connected, the fill
    // is on).
    bool CanFillPage() const;
    // Asks the chosen browser to fill the page it shows, as its own shortcut
    // does; false when none could be asked.
    bool FillPage();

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
    void connected(const QByteArray& id, InstanceSocket::Held* port);
    std::map<QByteArray, QPointer<InstanceSocket::Held>> ports_;
    BrowserChoice choice_;
};
