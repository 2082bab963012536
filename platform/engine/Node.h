#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/RectTransform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kami {

class Engine;
struct TypeInfo;

// An object of a screen: a name, a tag, an active flag, a place in the tree, a rect transform
// and components. Nodes are owned by their parent (roots by the engine, or by whoever built a
// tree that is not attached yet).
class Node final : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    std::string name;
    std::string tag = "Untagged";
    RectTransform rect;

    [[nodiscard]] bool ActiveSelf() const { return activeSelf; }
    // A root kept across screen changes (Engine::DontDestroyOnLoad).
    [[nodiscard]] bool SurvivesScreenChanges() const { return persistent; }
    [[nodiscard]] bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);

    [[nodiscard]] Node* Parent() const { return parent; }
    [[nodiscard]] const std::vector<std::unique_ptr<Node>>& Children() const { return children; }
    [[nodiscard]] std::size_t ChildCount() const { return children.size(); }
    [[nodiscard]] Node* Child(std::size_t i) const { return children[i].get(); }
    [[nodiscard]] int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(INT32_MAX); }
    // Moves this node under `newParent` (null: to the roots of the engine it lives in).
    void SetParent(Node* newParent);
    // Takes ownership of a detached tree and puts it last among the children.
    Node* AddChild(std::unique_ptr<Node> child);
    Node* CreateChild(std::string childName);
    // Child by relative path "A/B/C" ("." and ".." allowed); any activity.
    [[nodiscard]] Node* Find(std::string_view path) const;
    [[nodiscard]] Node* Root() const;
    [[nodiscard]] std::string Path() const;
    [[nodiscard]] bool IsDescendantOf(const Node* other) const;

    // The engine whose world holds this node; null while detached.
    [[nodiscard]] Engine* GetEngine() const;

    template <class T> T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        AttachComponent(std::move(c), TypeInfoFor<T>());
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);
    Component* AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type);

    template <class T> [[nodiscard]] T* GetComponent() const {
        for (auto& c : components)
            if (!c->destroying)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    [[nodiscard]] Component* GetComponentByTypeName(std::string_view typeName) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    [[nodiscard]] bool IsBeingDestroyed() const { return destroying; }

private:
    friend class Engine;
    friend class Component;
    template <class T> static const TypeInfo* TypeInfoFor();

    void RecomputeActive(bool parentActive);

    Node* parent = nullptr;
    Engine* engine = nullptr; // the world this node is in: set on every node of an attached tree
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool destroying = false;
    bool persistent = false; // survives screen changes (roots only)
};

class Value;

// A value as text; a reference to a node or a component names it by its path ("/Canvas/Box" or
// "/Canvas/Box#Button"), a reference to nothing alive is "null".
[[nodiscard]] std::string DescribeValue(const Value& v);

template <class T> T* Component::GetComponent() const {
    return node ? node->GetComponent<T>() : nullptr;
}

template <class T> T* Node::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) return nullptr;
    if (auto* c = GetComponent<T>()) return c;
    for (auto& child : children)
        if (auto* c = child->GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T> void Node::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) return;
    for (auto& c : components)
        if (!c->destroying)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& child : children)
        child->GetComponentsInChildren<T>(out, includeInactive);
}

} // namespace kami

#include "platform/engine/TypeRegistry.h"

template <class T> const kami::TypeInfo* kami::Node::TypeInfoFor() {
    return kami::TypeRegistry::Find<T>();
}
