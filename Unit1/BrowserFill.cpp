/*
 * Answers a browser's fill request with what to set in each form field, and can also ask a
 * connected browser to start such a fill itself. Serve registers two handlers on the instance
 * socket: one passes requests to Answer, the other hands over the long-lived ports. An id enters
 * the port map and the browser choice together and leaves both when its port closes. Each answered
 * fill that names a valid browser also steers which one FillPage asks next.
 */
#include "Unit1/BrowserFill.h"

#include "Platform/System/BrowserHost.h"
#include "Platform/System/InstanceSocket.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

void BrowserChoice::Connected(const QByteArray& id) {
    // Removing first keeps one entry per browser and moves a returning one to the end: with A, B
    // connected, A again gives B, A.
    connected_.removeAll(id);
    connected_.append(id);
}

void BrowserChoice::Gone(const QByteArray& id) {
    // The last filler is still remembered, so it is preferred again once it reconnects.
    connected_.removeAll(id);
}

void BrowserChoice::Filled(const QByteArray& id) {
    filled_ = id;
}

std::optional<QByteArray> BrowserChoice::Chosen() const {
    if (connected_.contains(filled_)) return filled_;
    if (connected_.isEmpty()) return std::nullopt;
    return connected_.last();
}

BrowserFill::BrowserFill(PersonShown person, FilledHandler filled)
    : person_(std::move(person)), filled_(std::move(filled)) {}

QByteArray BrowserFill::Answer(const QByteArray& request, QDate today) {
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(request, &error).object();
    QJsonObject reply;
    if (!enabled_) {
        reply.insert(u"error"_qs, u"Pirum の「ブラウザーから入力」が切られています"_qs);
    } else if (error.error != QJsonParseError::NoError || !o[u"fields"].isArray()) {
        reply.insert(u"error"_qs, u"フォームを読み取れませんでした"_qs);
    } else {
        const QList<FormFields::Field> fields = FormFields::FieldsFromJson(o[u"fields"].toArray());
        reply = FormFields::ReplyToJson(FormFields::Plan(fields, person_(), today));
        const QByteArray browser = o[u"browser"].toString().toLatin1();
        // Without a valid id the fill is still answered, and the earlier choice stands.
        if (BrowserHost::IsBrowserId(browser)) choice_.Filled(browser);
        // The page has its answer first; the window shows what happened after.
        if (filled_)
            QTimer::singleShot(
                0, QCoreApplication::instance(),
                [filled = filled_, f = Filled{o[u"url"].toString(), o[u"title"].toString(),
                                              o[u"text"].toString(), reply[u"note"].toString()}] {
                    // Handler and data are captured by value, so this call does not depend on the
                    // BrowserFill still existing.
                    filled(f);
                });
    }
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

BrowserFill::~BrowserFill() {
    if (serving_) {
        InstanceSocket::Serve("fill", nullptr);
        InstanceSocket::ServeHeld("browser", nullptr);
    }
    for (const auto& [id, port] : ports_)
        if (port) {
            // Cleared before Close, as the handler would erase from the map this loop is walking.
            port->OnClosed = nullptr;
            port->Close();
        }
}

void BrowserFill::Serve() {
    serving_ = InstanceSocket::Serve(
        "fill", [this](const QByteArray& request) { return Answer(request, QDate::currentDate()); },
        MaxRequest);
    InstanceSocket::ServeHeld("browser", [this](const QByteArray& id, InstanceSocket::Held* port) {
        connected(id, port);
    });
}

void BrowserFill::connected(const QByteArray& id, InstanceSocket::Held* port) {
    if (!BrowserHost::IsBrowserId(id)) {
        port->Close();
        return;
    }
    // The same browser again (its host started anew): the new port counts.
    if (const auto old = ports_.find(id); old != ports_.end()) {
        // Copied out because the erase destroys the map's own pointer.
        const QPointer<InstanceSocket::Held> before = old->second;
        ports_.erase(old);
        if (before) {
            before->OnClosed = nullptr;
            before->Close();
        }
    }
    ports_[id] = port;
    choice_.Connected(id);
    port->OnClosed = [this, id, port] {
        const auto it = ports_.find(id);
        // A close from a port that has since been replaced must not drop its successor.
        if (it == ports_.end() || it->second != port) return;
        ports_.erase(it);
        choice_.Gone(id);
    };
}

bool BrowserFill::CanFillPage() const {
    return enabled_ && !ports_.empty();
}

bool BrowserFill::FillPage() {
    if (!enabled_) return false;
    const auto id = choice_.Chosen();
    if (!id) return false;
    const auto it = ports_.find(*id);
    // The pointer turns null if the port was destroyed, so CanFillPage may be true and this still
    // return false.
    return it != ports_.end() && it->second && it->second->Send("fill-page\n");
}
