#pragma once
// What reaches an X server's root window while a test watches: the windows
// created on it and the startup-notification messages sent to it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <vector>

struct xcb_connection_t;

class RootWatch {
public:
    // Watches from the moment it is made (the server has taken the request).
    explicit RootWatch(const QString& display);
    ~RootWatch();
    RootWatch(const RootWatch&) = delete;
    RootWatch& operator=(const RootWatch&) = delete;

    bool ok() const { return root_ != 0; }
    // Takes in what has arrived; the server has answered everything sent
    // to it before this call.
    void poll();
    int windowsCreated() const { return int(created_.size()); }
    // Those made by other clients than the one that made `window` (an X
    // client's windows share the upper bits of their ids).
    int windowsCreatedExcept(unsigned window) const;
    // Pop-ups lower than `maxHeight` that the client that made `window` has
    // shown (a note, however briefly it stayed).
    int lowPopupsShownBy(unsigned window, int maxHeight) const;
    // Whole messages ("remove: ID=..."), put together from their pieces.
    const QList<QByteArray>& startupMessages() const { return messages_; }

private:
    xcb_connection_t* c_ = nullptr;
    unsigned root_ = 0;
    unsigned begin_ = 0, more_ = 0; // the two message atoms
    unsigned idMask_ = 0;           // the bits a client chooses in its ids
    std::vector<unsigned> created_;
    std::map<unsigned, int> popupHeights_; // override-redirect windows made
    std::vector<unsigned> mapped_;
    std::map<unsigned, QByteArray> pending_; // by the sender's window
    QList<QByteArray> messages_;
};
