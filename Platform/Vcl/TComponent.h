#pragma once
#include <QString>
#include <functional>
#include <vector>

enum class TOperation { opInsert, opRemove };

class TComponent;
// An event handler given the sending component alone.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

// Owner-managed lifetime, a name, the designing state, the after-load hook and
// removal notices between components.
class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const std::vector<TComponent*>& Components() const { return components_; }

    // Set while a form designer hosts the component; never at run time.
    bool Designing() const { return designing_; }
    void SetDesigning(bool on);

    // Runs once after a stored description has been applied.
    virtual void Loaded() {}
    virtual void Notification(TComponent* component, TOperation operation);

    // Asks `component` to report its removal to this one.
    void FreeNotification(TComponent* component);

    // Frees owned components, last first.
    void DestroyComponents();

private:
    void insertComponent(TComponent* c);
    void removeComponent(TComponent* c);

    TComponent* owner_ = nullptr;
    QString name_;
    bool designing_ = false;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};
