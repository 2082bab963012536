/*
 * Builds node trees from the YAML of screens and prefabs, gathering problems as ContentError
 * entries instead of stopping at the first. A FileLoader reads one file in two passes: it builds
 * the nodes and sets their fields while putting references on a list, then resolves that list by
 * path once the roots are known. Prefabs arrive through Assets, whose prefab loader calls back
 * into this code, so a nested prefab is read by a FileLoader of its own. An error in a file makes
 * that file yield no nodes.
 */
#include "platform/content/ContentLoader.h"

#include "platform/content/Assets.h"
#include "platform/content/Prefab.h"
#include "platform/content/YamlValue.h"
#include "platform/engine/TypeRegistry.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace kami {
namespace fs = std::filesystem;

std::string ContentError::ToString() const {
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message;
}

namespace {

std::string DisplayName(const fs::path& file) {
    std::error_code ec;
    fs::path rel = fs::relative(file, Assets::ContentRoot(), ec);
    // A file below the content root is shown relative to it, so /c/screens/a.yaml under /c reads
    // screens/a.yaml. A result starting with ".." lies outside the root, and the path is then
    // shown as given.
    if (!ec && !rel.empty() && rel.native().rfind("..", 0) != 0) return rel.generic_string();
    return file.string();
}

int LineOf(const YAML::Node& n) {
    return YamlLine(n);
}

Value ToValue(const YAML::Node& n) {
    return YamlToValue(n);
}

// Prefabs that are being read right now: a prefab that contains itself is an error, not a hang.
std::set<std::string>& PrefabsInProgress() {
    // Shared by all FileLoaders, because a nested prefab is read by a new one that knows nothing
    // of the outer file. The set has no lock, so prefabs must be loaded on one thread at a time.
    static std::set<std::string> set;
    return set;
}

class FileLoader final : public LoadContext {
public:
    FileLoader(const fs::path& file, std::vector<ContentError>& errors)
        : file(file), display(DisplayName(file)), errors(errors) {}

    void Error(int line, std::string message) override {
        errors.push_back({display, line, std::move(message)});
        ++errorCount;
    }

    void DeferReference(void*, const TypeDesc* desc, std::string path, int line) override {
        // The slot's address is ignored. `reading` and `where` are copied because they change with
        // the next field, and the node is kept as the starting point for a relative path.
        pending.push_back({reading, where, desc, std::move(path), line, Ref<Node>(context)});
    }

    std::shared_ptr<void> LoadAsset(std::string_view kind, const std::string& path, int line) override {
        std::string error;
        std::string rel = path;
        // Prefabs may be named with or without their folder: "hud/bar.yaml" becomes
        // "prefabs/hud/bar.yaml", while a path that already starts with "prefabs/" stays as it is.
        // Both spellings thus share one cache entry.
        if (kind == "prefab" && rel.rfind("prefabs/", 0) != 0) rel = "prefabs/" + rel;
        auto asset = Assets::Load(kind, rel, error);
        if (!asset) Error(line, error);
        return asset;
    }

    bool Parse(YAML::Node& out) {
        try {
            out = YAML::LoadFile(file.string());
            return true;
        } catch (const YAML::BadFile&) {
            Error(0, "cannot read the file");
        } catch (const YAML::ParserException& e) {
            // yaml-cpp counts lines from 0, while messages count from 1.
            Error(e.mark.line + 1, "not valid YAML: " + e.msg);
        }
        return false;
    }

    std::unique_ptr<Node> BuildNode(const YAML::Node& y, Node* parentForContext);
    void ApplyNodeKeys(Node& node, const YAML::Node& y, bool isPrefabInstance);
    void ApplyRect(RectTransform& rect, const YAML::Node& y);
    void ApplyComponent(Node& node, const YAML::Node& y, bool overrideOnly);
    void ResolveReferences();

    std::vector<Node*> roots;
    // Counts the errors of this file only. `errors` belongs to the caller and may already hold
    // those of other files, so its size cannot tell whether this file failed.
    int errorCount = 0;

private:
    // A field of a component being read.
    struct FieldOf {
        ObjectId owner;
        const FieldInfo* field = nullptr;
        // Lets FieldOf serve as a map key. There is no operator==, so code that needs equality
        // asks that neither side is less than the other.
        bool operator<(const FieldOf& o) const {
            return std::tie(owner.index, owner.generation, field) <
                   std::tie(o.owner.index, o.owner.generation, o.field);
        }
    };
    struct PendingRef {
        FieldOf in;
        std::vector<Step> where;
        const TypeDesc* desc;
        std::string path;
        int line;
        Ref<Node> context;
    };
    Node* ResolveNode(const std::string& path, Node* from, int line);
    void* Locate(const PendingRef& p) const;

    fs::path file;
    std::string display;
    std::vector<ContentError>& errors;
    std::vector<PendingRef> pending;
    // The node whose component is being read, from which relative references start; null outside
    // ApplyComponent.
    Node* context = nullptr;
    FieldOf reading;
    std::map<FieldOf, int> setOnLine; // the line each field was first set on in this file
};

void FileLoader::ApplyRect(RectTransform& rect, const YAML::Node& y) {
    if (!y.IsMap()) {
        Error(LineOf(y), "rect must be a mapping of anchorMin, anchorMax, pivot, pos, size, scale, rotation");
        return;
    }
    // Keys take effect one after another, so a later one can undo an earlier: `size` after
    // `stretch` keeps its value, but `stretch: true` after `size` sets the size back to 0.
    for (const auto& kv : y) {
        const std::string key = kv.first.Scalar();
        Value v = ToValue(kv.second);
        const TypeDesc* v2 = DescOf<Vector2>();
        if (key == "anchorMin")
            FromValue(*v2, &rect.anchorMin, v, *this);
        else if (key == "anchorMax")
            FromValue(*v2, &rect.anchorMax, v, *this);
        else if (key == "anchor") {
            // Puts both anchors on one point, but only if the value could be read; otherwise
            // anchorMax keeps what it had.
            if (FromValue(*v2, &rect.anchorMin, v, *this)) rect.anchorMax = rect.anchorMin;
        } else if (key == "stretch") {
            if (v.kind == Value::Kind::Bool && v.boolean) {
                rect.anchorMin = {0, 0};
                rect.anchorMax = {1, 1};
                rect.sizeDelta = {0, 0};
            }
        } else if (key == "pivot")
            FromValue(*v2, &rect.pivot, v, *this);
        else if (key == "pos" || key == "anchoredPosition")
            FromValue(*v2, &rect.anchoredPosition, v, *this);
        else if (key == "size" || key == "sizeDelta")
            FromValue(*v2, &rect.sizeDelta, v, *this);
        else if (key == "scale" || key == "localScale") {
            // A single number scales x and y alike and leaves z at 1, so 2 gives (2, 2, 1).
            if (v.IsNumber())
                rect.localScale = {static_cast<float>(v.AsNumber()), static_cast<float>(v.AsNumber()), 1};
            else
                FromValue(*DescOf<Vector3>(), &rect.localScale, v, *this);
            // A list of two gives only x and y, so z is set to 1 here whatever the conversion left
            // in it.
            if (v.kind == Value::Kind::List && v.items.size() == 2) rect.localScale.z = 1;
        } else if (key == "rotation" || key == "localEulerAngles") {
            // A single number turns about z and sets the x and y angles to 0.
            if (v.IsNumber())
                rect.localEulerAngles = {0, 0, static_cast<float>(v.AsNumber())};
            else
                FromValue(*DescOf<Vector3>(), &rect.localEulerAngles, v, *this);
        } else {
            Error(LineOf(kv.first),
                  "unknown rect field \"" + key +
                      "\" (known: anchorMin, anchorMax, anchor, stretch, pivot, pos, size, scale, rotation)");
        }
    }
}

void FileLoader::ApplyComponent(Node& node, const YAML::Node& y, bool overrideOnly) {
    // A component with a field of its own called "type" is named with "component:" instead, so
    // that "type:" can set that field.
    const char* const typeKey = y.IsMap() && y["component"] ? "component" : "type";
    // The map test comes first because yaml-cpp throws when a scalar is indexed by key.
    if (!y.IsMap() || !y[typeKey]) {
        Error(LineOf(y), "a component needs a \"type\"");
        return;
    }
    const std::string typeName = y[typeKey].Scalar();
    const TypeInfo* info = TypeRegistry::Find(typeName);
    if (!info || !info->isComponent) {
        Error(LineOf(y[typeKey]), "unknown component type \"" + typeName + "\"");
        return;
    }
    // In a prefab instance an entry changes the component of that type if the node has one.
    // Despite the flag's name, a type the node lacks is still added. In a plain node two entries
    // of the same type make two components.
    Component* comp = overrideOnly ? node.GetComponentByTypeName(typeName) : nullptr;
    if (!comp) comp = node.AddComponent(*info);
    Node* saved = context;
    context = &node;
    for (const auto& kv : y) {
        const std::string key = kv.first.Scalar();
        if (key == typeKey) continue;
        if (key == "enabled") {
            Value v = ToValue(kv.second);
            if (v.kind != Value::Kind::Bool)
                Error(v.line, "enabled must be true or false");
            else
                comp->SetEnabled(v.boolean);
            continue;
        }
        const FieldInfo* field = info->FindField(key);
        // A field that exists but is not marked `designer` is reported just like an unknown one,
        // so content cannot set it.
        if (!field || !field->designer) {
            Error(LineOf(kv.first), typeName + " has no field \"" + key + "\"");
            continue;
        }
        const FieldOf here{comp->GetInstanceId(), field};
        const int line = LineOf(kv.first);
        // The key holds the component's instance id, so two components of one type do not clash,
        // while two `overrides` entries that reach the same component do. Values from inside a
        // prefab were set by another FileLoader and are not recorded here, so overriding one of
        // them once is no error.
        if (auto [it, first] = setOnLine.emplace(here, line); !first) {
            Error(line, typeName + " field \"" + key + "\" is set twice in this file (first on line " +
                            std::to_string(it->second) + ")");
            // The last value stands alone: references read from the first are not resolved into it.
            std::erase_if(pending, [&](const PendingRef& p) { return !(p.in < here) && !(here < p.in); });
        }
        // DeferReference is not told which field it serves, so the field is noted here before the
        // conversion starts. `where` begins empty because Locate follows its steps from this
        // field's address.
        reading = here;
        where.clear();
        FromValue(*field->type, field->address(TypeInfo::Storage(comp)), ToValue(kv.second), *this);
        reading = {};
    }
    context = saved;
}

void FileLoader::ApplyNodeKeys(Node& node, const YAML::Node& y, bool isPrefabInstance) {
    // Keys act in the order they are met. In a prefab instance, children added by a `children` key
    // further down are not there yet when `overrides` looks for its target.
    for (const auto& kv : y) {
        const std::string key = kv.first.Scalar();
        const YAML::Node& v = kv.second;
        if (key == "name") {
            node.name = v.Scalar();
        } else if (key == "tag") {
            node.tag = v.Scalar();
        } else if (key == "active") {
            Value b = ToValue(v);
            if (b.kind != Value::Kind::Bool)
                Error(b.line, "active must be true or false");
            else
                node.SetActive(b.boolean);
        } else if (key == "rect") {
            ApplyRect(node.rect, v);
        } else if (key == "components") {
            if (!v.IsSequence()) {
                Error(LineOf(v), "components must be a list");
                continue;
            }
            for (const auto& c : v)
                ApplyComponent(node, c, isPrefabInstance);
        } else if (key == "children") {
            if (!v.IsSequence()) {
                Error(LineOf(v), "children must be a list");
                continue;
            }
            // A child that could not be built has already been reported and is left out, so that
            // its siblings are still read and their errors shown too.
            for (const auto& c : v)
                if (auto child = BuildNode(c, &node)) node.AddChild(std::move(child));
        } else if (key == "overrides") {
            if (!isPrefabInstance) {
                Error(LineOf(kv.first), "overrides are only for prefab instances");
                continue;
            }
            if (!v.IsSequence()) {
                Error(LineOf(v), "overrides must be a list");
                continue;
            }
            for (const auto& o : v) {
                if (!o.IsMap() || !o["path"]) {
                    Error(LineOf(o), "an override needs the \"path\" of a node inside the prefab");
                    continue;
                }
                Node* target = node.Find(o["path"].Scalar());
                if (!target) {
                    Error(LineOf(o["path"]), "the prefab has no node \"" + o["path"].Scalar() + "\"");
                    continue;
                }
                // The entry is copied without "path", which would otherwise be reported as an
                // unknown node field. What remains is applied as to a prefab instance: {path: Bar,
                // active: false} switches off the node Bar, and its components are changed rather
                // than doubled.
                YAML::Node rest(YAML::NodeType::Map);
                for (const auto& okv : o)
                    if (okv.first.Scalar() != "path") rest[okv.first] = okv.second;
                ApplyNodeKeys(*target, rest, true);
            }
        } else if (key != "prefab") {
            Error(LineOf(kv.first),
                  "unknown node field \"" + key +
                      "\" (known: name, tag, active, rect, components, children, prefab, overrides)");
        }
    }
}

std::unique_ptr<Node> FileLoader::BuildNode(const YAML::Node& y, Node* parentForContext) {
    (void)parentForContext;
    if (!y.IsMap()) {
        Error(LineOf(y), "a node must be a mapping with at least a name");
        return nullptr;
    }
    std::unique_ptr<Node> node;
    // The "prefab" key decides how the node starts and is used up here; ApplyNodeKeys merely
    // accepts it. An instance needs no name of its own, since the prefab's root brings one.
    const bool isInstance = static_cast<bool>(y["prefab"]);
    if (isInstance) {
        // The cast relies on the loader registered for "prefab" returning a Prefab. A null result
        // has been reported by LoadAsset with the line of this key.
        auto prefab =
            std::static_pointer_cast<Prefab>(LoadAsset("prefab", y["prefab"].Scalar(), LineOf(y["prefab"])));
        if (!prefab) return nullptr;
        // The prefab is shared through the asset cache, so the keys below must change a clone and
        // not its root.
        node = Engine::CloneDetached(*prefab->root);
    } else {
        if (!y["name"]) {
            Error(LineOf(y), "a node needs a name");
            return nullptr;
        }
        node = std::make_unique<Node>();
    }
    // The node is returned even if some of its keys were wrong; the error count makes the caller
    // discard the tree at the end.
    ApplyNodeKeys(*node, y, isInstance);
    return node;
}

// Follows a path such as "/Hud/Bar/../Title": a leading slash picks the root Hud, then the walk
// goes to Bar, back up to Hud and down to Title. Without the slash it starts at `from`. Empty
// parts and "." stay in place. A name shared by two roots or two siblings is an error instead of a
// silent first match.
Node* FileLoader::ResolveNode(const std::string& path, Node* from, int line) {
    std::string_view rest = path;
    Node* at = nullptr;
    if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
        std::string_view first = rest.substr(0, rest.find('/'));
        // For "/Hud" alone the first part is the whole text, so nothing is left to walk and the
        // root itself is the result.
        rest = first.size() < rest.size() ? rest.substr(first.size() + 1) : std::string_view{};
        for (Node* r : roots)
            if (r->name == first) {
                if (at) {
                    Error(line, "path \"" + path + "\" is ambiguous: two roots are named \"" +
                                    std::string(first) + "\"");
                    return nullptr;
                }
                at = r;
            }
    } else {
        at = from;
    }
    while (at && !rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at->Parent();
            continue;
        }
        Node* next = nullptr;
        for (auto& c : at->Children())
            if (c->name == part) {
                if (next) {
                    Error(line, "path \"" + path + "\" is ambiguous: \"" + at->name +
                                    "\" has two children named \"" + std::string(part) + "\"");
                    return nullptr;
                }
                next = c.get();
            }
        // Null when no child matched, which ends the loop and leads to the error below, as does
        // climbing above a root.
        at = next;
    }
    if (!at) Error(line, "no node at \"" + path + "\"");
    return at;
}

// Finds a deferred reference again through its component and field, so that nothing points into
// storage the reading of a later value may have moved.
void* FileLoader::Locate(const PendingRef& p) const {
    // The id resolves to nothing usable if the component is gone, and the reference is then
    // dropped.
    auto* comp = dynamic_cast<Component*>(ObjectTable::Resolve(p.in.owner));
    if (!comp || !p.in.field) return nullptr;
    void* at = p.in.field->address(TypeInfo::Storage(comp));
    const TypeDesc* d = p.in.field->type;
    for (const Step& s : p.where) {
        if (s.field) {
            if (d->kind != TypeDesc::Kind::Record) return nullptr;
            at = s.field->address(at);
            d = s.field->type;
        } else {
            // The index is tested against the list's present size, not the size it had when the
            // reference was read.
            if (d->kind != TypeDesc::Kind::List || s.index >= d->size(at)) return nullptr;
            at = d->at(at, s.index);
            d = d->element;
        }
    }
    // The steps must end on a value of the type the reference was read for, since the caller
    // writes a reference through this pointer.
    return d == p.desc ? at : nullptr;
}

// Gives the listed references their targets; `roots` must be filled first, as absolute paths start
// there. "Bar/Label#Text" splits into the node path Bar/Label and the component type Text, while
// "#Text" has an empty path and means the node that holds the reference.
void FileLoader::ResolveReferences() {
    for (auto& p : pending) {
        Node* from = p.context.Get();
        std::string nodePath = p.path;
        std::string typeName;
        if (auto hash = nodePath.find('#'); hash != std::string::npos) {
            typeName = nodePath.substr(hash + 1);
            nodePath = nodePath.substr(0, hash);
        }
        Node* node = ResolveNode(nodePath.empty() ? "." : nodePath, from, p.line);
        if (!node) continue;
        Object* target = node;
        if (!typeName.empty()) {
            // Looked up only to tell a misspelt type from a real one that the node does not have.
            if (!TypeRegistry::Find(typeName)) {
                Error(p.line, "unknown component type \"" + typeName + "\" in \"" + p.path + "\"");
                continue;
            }
            target = node->GetComponentByTypeName(typeName);
            if (!target) {
                Error(p.line, "node \"" + nodePath + "\" has no " + typeName);
                continue;
            }
        } else if (!p.desc->refToNode) {
            // With no type named, the first component the field accepts is taken, so a node with
            // several fitting ones needs the "#Type" form to reach a later one.
            target = nullptr;
            for (auto& c : node->Components())
                if (RefAccepts(*p.desc, c.get())) {
                    target = c.get();
                    break;
                }
            if (!target) {
                const TypeInfo* wanted = TypeRegistry::Find(p.desc->refTarget);
                Error(p.line, "node \"" + nodePath + "\" has no " +
                                  (wanted ? wanted->name : std::string("fitting component")));
                continue;
            }
        }
        // Still needed after the search above: a path can name a component type the field does not
        // accept, or lead to a component where the field wants a node.
        if (!RefAccepts(*p.desc, target)) {
            const TypeInfo* wanted = TypeRegistry::Find(p.desc->refTarget);
            Error(p.line, "\"" + p.path + "\" is not a " +
                              (p.desc->refToNode ? std::string("node")
                               : wanted          ? wanted->name
                                                 : "fitting component"));
            continue;
        }
        // What is stored is the target's instance id, not its address. A slot that can no longer
        // be found is passed over without an error.
        if (void* slot = Locate(p)) p.desc->setRef(slot, target->GetInstanceId());
    }
    pending.clear();
}

// The checks registered with the component types, over a loaded tree.
void CheckValues(const Node& node, const std::string& file, std::vector<ContentError>& errors) {
    for (auto& c : node.Components()) {
        for (const TypeInfo* t = c->GetTypeInfo(); t; t = t->base) {
            if (!t->check) continue;
            std::vector<std::string> problems;
            t->check(TypeInfo::Storage(c.get()), problems);
            for (auto& p : problems)
                errors.push_back({file, 0, node.Path() + "#" + c->TypeName() + ": " + p});
        }
    }
    for (auto& child : node.Children())
        CheckValues(*child, file, errors);
}

} // namespace

std::vector<std::unique_ptr<Node>> ContentLoader::LoadScreenFile(const fs::path& file,
                                                                 std::vector<ContentError>& errors) {
    // Has to come before reading, because a node with a "prefab" key needs that loader.
    RegisterAssetKinds();
    FileLoader loader(file, errors);
    YAML::Node doc;
    std::vector<std::unique_ptr<Node>> out;
    if (!loader.Parse(doc)) return out;
    // An empty file is caught here too, as yaml-cpp yields a null node for it and not a map.
    if (!doc.IsMap() || !doc["nodes"] || !doc["nodes"].IsSequence()) {
        loader.Error(LineOf(doc), "a screen file holds a \"nodes\" list of root nodes");
        return out;
    }
    for (const auto& kv : doc)
        if (kv.first.Scalar() != "nodes")
            loader.Error(LineOf(kv.first), "unknown screen field \"" + kv.first.Scalar() + "\"");
    for (const auto& n : doc["nodes"])
        if (auto node = loader.BuildNode(n, nullptr)) out.push_back(std::move(node));
    // The roots are listed only once they have all been built, so a reference in the first may
    // lead into the last.
    for (auto& n : out)
        loader.roots.push_back(n.get());
    loader.ResolveReferences();
    // One error discards the whole screen, including roots that were read without trouble.
    if (loader.errorCount) out.clear();
    return out;
}

std::unique_ptr<Node> ContentLoader::LoadPrefabFile(const fs::path& file, std::vector<ContentError>& errors) {
    RegisterAssetKinds();
    // Two spellings of one file must give the same key, or a prefab that contains itself by
    // another route would not be recognised.
    const std::string key = fs::weakly_canonical(file).string();
    FileLoader loader(file, errors);
    if (PrefabsInProgress().count(key)) {
        loader.Error(0, "the prefab contains itself");
        return nullptr;
    }
    YAML::Node doc;
    if (!loader.Parse(doc)) return nullptr;
    // Marked only while its nodes are being built, because that is when nested prefabs are loaded.
    // If a contains b and b contains a, the second read of a finds its key here and fails; the
    // failure passes through b back to the first. Resolving references loads no files, so the mark
    // can go before it.
    PrefabsInProgress().insert(key);
    auto root = loader.BuildNode(doc, nullptr);
    PrefabsInProgress().erase(key);
    if (root) {
        loader.roots.push_back(root.get());
        loader.ResolveReferences();
    }
    if (loader.errorCount) return nullptr;
    return root;
}

std::vector<std::unique_ptr<Node>> ContentLoader::LoadScreen(std::string_view name,
                                                             std::vector<ContentError>& errors) {
    // The name becomes part of a file path, "menu" leading to screens/menu.yaml, so separators and
    // ".." are refused.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        errors.push_back({std::string(name), 0, "not a screen name"});
        return {};
    }
    fs::path file = Assets::ContentRoot() / "screens" / (std::string(name) + ".yaml");
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        errors.push_back({DisplayName(file), 0, "no screen named \"" + std::string(name) + "\""});
        return {};
    }
    return LoadScreenFile(file, errors);
}

std::vector<ContentError> ContentLoader::CheckAll() {
    std::vector<ContentError> errors;
    std::vector<fs::path> screens, prefabs;
    std::error_code ec;
    const fs::path root = Assets::ContentRoot();
    // A missing folder counts as empty, not as an error. Only the top level is searched, matching
    // LoadScreen, which takes no name with a slash; prefabs below are searched through their
    // subfolders.
    if (fs::is_directory(root / "screens", ec))
        for (auto& e : fs::directory_iterator(root / "screens", ec))
            if (e.path().extension() == ".yaml") screens.push_back(e.path());
    if (fs::is_directory(root / "prefabs", ec))
        for (auto& e : fs::recursive_directory_iterator(root / "prefabs", ec))
            if (e.path().extension() == ".yaml") prefabs.push_back(e.path());
    // Directory iteration has no fixed order; sorting gives the same report order on each run.
    std::sort(screens.begin(), screens.end());
    std::sort(prefabs.begin(), prefabs.end());
    // A broken prefab is reported once in its own file; its users then say they cannot use it.
    for (auto& p : prefabs)
        if (auto root = LoadPrefabFile(p, errors)) CheckValues(*root, DisplayName(p), errors);
    // Value checks run here and not in ordinary loading, and only on trees that loaded without
    // errors, since a failed file returns no roots.
    for (auto& s : screens)
        for (auto& root : LoadScreenFile(s, errors))
            CheckValues(*root, DisplayName(s), errors);
    return errors;
}

ScreenBuilder ContentLoader::MakeScreenBuilder() {
    return [](std::string_view name, std::string& error) {
        std::vector<ContentError> errors;
        auto roots = LoadScreen(name, errors);
        // Adds to `error` without clearing it, one problem per line and no line break after the
        // last.
        for (std::size_t i = 0; i < errors.size(); ++i)
            error += (i ? "\n" : "") + errors[i].ToString();
        return roots;
    };
}

void ContentLoader::RegisterAssetKinds() {
    // Called before each screen or prefab is read, so it must do nothing the second time. The
    // loader goes into the current Assets state, and a state that lacks one gets it on its first
    // load.
    if (Assets::HasLoader("prefab")) return;
    Assets::RegisterLoader("prefab", [](const fs::path& file, std::string& error) -> std::shared_ptr<Asset> {
        std::vector<ContentError> errors;
        auto root = LoadPrefabFile(file, errors);
        if (!root) {
            // Only the first problem fits the single string a loader returns; CheckAll calls
            // LoadPrefabFile directly and so gets the full list.
            error = "cannot use prefab " + DisplayName(file) + ": " +
                    (errors.empty() ? std::string("it has errors") : errors.front().ToString());
            return nullptr;
        }
        auto prefab = std::make_shared<Prefab>();
        prefab->root = std::move(root);
        return prefab;
    });
}

} // namespace kami
