/*
 * Keeps a tree of owned components and the removal notices between them. A component joins its
 * owner's list on construction and takes over the designing flag. On destruction it first tells
 * its notice partners, then frees its children, then leaves its owner. Notification passes events
 * down the tree.
 */
#include "Platform/Vcl/TComponent.h"

#include <algorithm>

namespace {
void erase(std::vector<TComponent*>& v, TComponent* c) {
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
} // namespace

TComponent::TComponent(TComponent* owner) {
    if (owner) {
        // Siblings hear opInsert here, while only the base part of the new component is
        // constructed.
        owner->insertComponent(this);
        designing_ = owner->designing_;
    }
}

TComponent::~TComponent() {
    // Everyone that asked hears of the removal before this object is gone.
    while (!freeNotifies_.empty()) {
        TComponent* c = freeNotifies_.back();
        freeNotifies_.pop_back();
        // Both sides of the link are cut before the call, so the loop ends and the partner keeps
        // no entry for this object.
        erase(c->freeNotifies_, this);
        c->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    if (owner_) owner_->removeComponent(this);
}

void TComponent::SetDesigning(bool on) {
    designing_ = on;
    for (TComponent* c : components_)
        c->SetDesigning(on);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove) erase(freeNotifies_, component);
    for (TComponent* c : components_)
        c->Notification(component, operation);
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    // Recorded on both sides, so whichever is destroyed first clears the other's entry.
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Detached first: siblings are told while it is still whole, and its destructor then finds
        // no owner to leave.
        removeComponent(c);
        delete c;
    }
}

void TComponent::insertComponent(TComponent* c) {
    components_.push_back(c);
    c->owner_ = this;
    for (TComponent* sibling : components_)
        if (sibling != c) sibling->Notification(c, TOperation::opInsert);
}

void TComponent::removeComponent(TComponent* c) {
    // Siblings forget references to a component that leaves its owner.
    for (TComponent* sibling : components_)
        if (sibling != c) sibling->Notification(c, TOperation::opRemove);
    erase(components_, c);
    c->owner_ = nullptr;
}
