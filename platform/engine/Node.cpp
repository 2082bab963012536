/*
 * Keeps the tree of nodes and the components on them, and tells the engine when its world changes.
 * A node is owned through a unique_ptr in its parent's list or among the engine's roots, so moving
 * one means taking that pointer out and handing it on. Parent and engine are plain back pointers
 * that must follow each move. Lookups walk the same links by path, name or type.
 */
#include "platform/engine/Node.h"

#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/Value.h"

#include <algorithm>

namespace kami {

Node::Node(std::string n) : name(std::move(n)) {}

// Children and components go with their node; by now the engine has run their hooks.
Node::~Node() {
    // Cleared by hand to fix the order: components are declared after children, so implicit
    // destruction would take them first.
    children.clear();
    components.clear();
}

Engine* Node::GetEngine() const {
    return engine;
}

void Node::SetActive(bool value) {
    // Setting the same value again must not notify the engine.
    if (activeSelf == value) return;
    activeSelf = value;
    if (engine) engine->OnActivityChanged(this);
}

int Node::SiblingIndex() const {
    if (!parent) {
        if (!engine) return 0;
        auto& roots = engine->Roots();
        for (std::size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == this) return static_cast<int>(i);
        return 0;
    }
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& list = parent->children;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& u) { return u.get() == this; });
    if (it == list.end()) return;
    // Ownership is taken out before the erase, which would otherwise destroy this node.
    std::unique_ptr<Node> self = std::move(*it);
    list.erase(it);
    // The index counts the list without this node. Moving A to 1 in A, B, C leaves B, C and
    // inserts between them, giving B, A, C. Negative values go first and large ones last.
    std::size_t at = index < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(index), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(self));
    if (engine) engine->MarkOrderDirty();
}

Node* Node::AddChild(std::unique_ptr<Node> child) {
    Node* raw = child.get();
    raw->parent = this;
    children.push_back(std::move(child));
    if (engine) {
        struct W {
            // Recursive, so that the whole subtree knows its engine before the engine is told of
            // the new activity. Being local to a member function, the struct can reach private
            // fields.
            static void Set(Node* n, Engine* e) {
                n->engine = e;
                for (auto& c : n->children)
                    Set(c.get(), e);
            }
        };
        W::Set(raw, engine);
        engine->MarkOrderDirty();
        engine->OnActivityChanged(raw);
    } else {
        raw->activeInHierarchy = false;
    }
    return raw;
}

Node* Node::CreateChild(std::string childName) {
    return AddChild(std::make_unique<Node>(std::move(childName)));
}

void Node::SetParent(Node* newParent) {
    // Moving a node under itself or a descendant would make a cycle. The current parent is also
    // refused, so the sibling position stays as it was.
    if (newParent == parent || newParent == this || (newParent && newParent->IsDescendantOf(this))) return;
    std::unique_ptr<Node> self;
    if (parent) {
        auto& list = parent->children;
        auto it = std::find_if(list.begin(), list.end(), [this](auto& u) { return u.get() == this; });
        if (it == list.end()) return;
        self = std::move(*it);
        list.erase(it);
        // The node may be leaving the world (for a parent outside it): lists kept of the world's
        // tree must not hold it any more.
        if (engine) engine->MarkOrderDirty();
    } else if (engine) {
        // The engine owns its roots, so it has to give up the pointer before the node can move.
        self = engine->DetachRoot(this);
        if (!self) return;
    } else {
        // A detached root is owned by code outside the tree, so there is no pointer to take here;
        // such a tree is joined with AddChild.
        return;
    }
    parent = nullptr;
    if (newParent) {
        newParent->AddChild(std::move(self));
    } else if (engine) {
        engine->AttachRoot(std::move(self));
    }
}

// Consumes one part per turn: "../B" steps to the parent, then to its child B. An empty path gives
// this node, and a leading slash is skipped, so "/A" means the same as "A". Going above the root
// gives null.
Node* Node::Find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty() && at) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at->parent;
            continue;
        }
        const Node* next = nullptr;
        // The first match by sibling order wins; a later sibling of the same name is not tried if
        // the rest of the path fails.
        for (auto& c : at->children)
            if (c->name == part && !c->destroying) {
                next = c.get();
                break;
            }
        at = next;
    }
    return const_cast<Node*>(at);
}

Node* Node::Root() const {
    const Node* n = this;
    while (n->parent)
        n = n->parent;
    return const_cast<Node*>(n);
}

std::string Node::Path() const {
    std::string p = "/" + name;
    for (const Node* n = parent; n; n = n->parent)
        p = "/" + n->name + p;
    return p;
}

// The walk starts at the node itself, so a node counts as its own descendant; SetParent tests that
// case separately.
bool Node::IsDescendantOf(const Node* other) const {
    for (const Node* n = this; n; n = n->parent)
        if (n == other) return true;
    return false;
}

Component* Node::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    return AttachComponent(type.create(), &type);
}

// The node, type and priority are filled in before the engine hears of the component. Without a
// type the priority is 0.
Component* Node::AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component* raw = component.get();
    raw->node = this;
    raw->typeInfo = type;
    raw->priority = type ? type->priority : 0;
    components.push_back(std::move(component));
    if (engine) engine->OnComponentAdded(raw);
    return raw;
}

Component* Node::GetComponentByTypeName(std::string_view typeName) const {
    const TypeInfo* wanted = TypeRegistry::Find(typeName);
    for (auto& c : components) {
        if (c->destroying) continue;
        // A registered type also matches types derived from it; an unregistered name must equal
        // the component's type name exactly.
        if (wanted ? (c->GetTypeInfo() && c->GetTypeInfo()->IsA(wanted)) : c->TypeName() == typeName)
            return c.get();
    }
    return nullptr;
}

std::string DescribeValue(const Value& v) {
    if (v.kind == Value::Kind::ObjectRef) {
        // Resolved by id first, so a destroyed target reads as "null" and is not dereferenced.
        Object* target = ObjectTable::Resolve(v.object);
        if (!target) return "null";
        if (auto* n = dynamic_cast<Node*>(target)) return n->Path();
        if (auto* c = dynamic_cast<Component*>(target)) return c->GetNode()->Path() + "#" + c->TypeName();
    }
    return v.ToString();
}

} // namespace kami
