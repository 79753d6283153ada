#include "Unit1/BrowserFill.h"

#include "Platform/System/InstanceSocket.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

BrowserFill::BrowserFill(PersonShown person, FilledHandler filled)
    : person_(std::move(person)), filled_(std::move(filled)) {}

QByteArray BrowserFill::Answer(const QByteArray& request, QDate today) const {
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
        // The page has its answer first; the window shows what happened after.
        if (filled_)
            QTimer::singleShot(
                0, QCoreApplication::instance(),
                [filled = filled_, f = Filled{o[u"url"].toString(), o[u"title"].toString(),
                                              o[u"text"].toString(), reply[u"note"].toString()}] {
                    filled(f);
                });
    }
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

BrowserFill::~BrowserFill() {
    if (serving_) InstanceSocket::Serve("fill", nullptr);
}

void BrowserFill::Serve() {
    serving_ = InstanceSocket::Serve(
        "fill", [this](const QByteArray& request) { return Answer(request, QDate::currentDate()); },
        MaxRequest);
}
