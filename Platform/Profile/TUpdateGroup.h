#pragma once

// A store's grouped update held for one scope. Commit ends it (the outermost
// end saves); leaving the scope without Commit, by a throw, cancels it and
// everything held since the outermost BeginUpdate, so that no update is left
// open with writes that would never reach the file. The store's BeginUpdate
// either begins the update or throws having begun nothing (the outermost one
// reads the file first), so a constructor that throws leaves nothing open.
template <typename Store> class TUpdateGroup {
public:
    explicit TUpdateGroup(Store& store) : store_(store) { store_.BeginUpdate(); }
    ~TUpdateGroup() {
        if (open_) store_.CancelUpdate();
    }
    TUpdateGroup(const TUpdateGroup&) = delete;
    TUpdateGroup& operator=(const TUpdateGroup&) = delete;

    void Commit() {
        open_ = false;
        store_.EndUpdate();
    }

private:
    Store& store_;
    bool open_ = true;
};
