// The browser extension's native-messaging host: started by the browser for
// each message, it passes the message on to the running Pirum over that
// copy's private socket and the answer back. Started for the extension's
// port instead, it holds a connection to Pirum open, on which Pirum asks
// this browser to fill its page. Only our extension is served.
#include "Platform/System/BrowserHost.h"
#include "Platform/System/InstanceMark.h"
#include "Platform/System/InstanceName.h"
#include "Platform/System/InstanceSocket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <unistd.h>

namespace {

// What the browser may send us at once: a form's fields and a page's text.
constexpr qsizetype MostFromBrowser = 4 * 1024 * 1024;
// Host to browser: the browsers take at most 1 MB.
constexpr qsizetype MostToBrowser = 1024 * 1024;
// Pirum's first fill loads the conversions' data; a loaded machine may take
// a few seconds for it.
constexpr auto FillTimeout = std::chrono::seconds(10);

QByteArray error(const QString& message) {
    return QJsonDocument(QJsonObject{{u"error"_qs, message}}).toJson(QJsonDocument::Compact);
}

QByteArray relay(const QByteArray& message) {
    const QJsonObject request = QJsonDocument::fromJson(message).object();
    const QByteArray word = request[u"request"].toString().toLatin1();
    if (word != "fill") return error(u"Pirum が知らない依頼です"_qs);
    using namespace InstanceSocket;
    Connection pirum(InstanceSocketPath(InstanceName::Pirum), Clock::now() + FillTimeout);
    if (!pirum.connected())
        return error(u"Pirum が起動していません。起動してからもう一度入力してください"_qs);
    // One line: the word, a blank and the request as compact JSON.
    if (!pirum.send(word + ' ' + QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n'))
        return error(u"Pirum に依頼を渡せません"_qs);
    QByteArray answer;
    if (!pirum.receiveAll(answer, MostToBrowser) || answer.isEmpty())
        return error(u"Pirum から答えがありません"_qs);
    return answer;
}

// The port's first message names the browser; Pirum then asks it to fill
// its page on the connection it keeps ("fill-page" lines).
void hold(const QJsonObject& hello) {
    const QByteArray id = hello[u"id"].toString().toLatin1();
    if (!BrowserHost::IsBrowserId(id)) {
        BrowserHost::WriteMessage(STDOUT_FILENO, error(u"ブラウザーの名前が違います"_qs));
        return;
    }
    const QByteArray fillPage =
        QJsonDocument(QJsonObject{{u"request"_qs, u"fill-page"_qs}}).toJson(QJsonDocument::Compact);
    BrowserHost::HoldPort(STDIN_FILENO, InstanceSocketPath(InstanceName::Pirum),
                          "browser " + id + '\n', [&](const QByteArray& line) {
                              // Lines we do not know are a later Pirum's: left alone.
                              return line != "fill-page" ||
                                     BrowserHost::WriteMessage(STDOUT_FILENO, fillPage);
                          });
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!BrowserHost::CallerAllowed(arguments)) {
        BrowserHost::WriteMessage(STDOUT_FILENO, error(u"この拡張機能には答えません"_qs));
        return 1;
    }
    while (const auto message = BrowserHost::ReadMessage(STDIN_FILENO, MostFromBrowser)) {
        const QJsonObject request = QJsonDocument::fromJson(*message).object();
        if (request[u"request"].toString() == u"browser") {
            hold(request);
            return 0;
        }
        if (!BrowserHost::WriteMessage(STDOUT_FILENO, relay(*message))) return 1;
    }
    return 0;
}
