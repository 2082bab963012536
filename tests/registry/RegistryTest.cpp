// Every name content uses to reach the game's types, checked over the whole registry: each
// enumeration member and each field is found again by its name and its value reads back to itself.
#include "platform/engine/Component.h"
#include "platform/engine/TypeRegistry.h"

#include <gtest/gtest.h>

#include <set>

using namespace kami;

namespace {

class Collect final : public LoadContext {
public:
    void Error(int, std::string message) override { errors.push_back(std::move(message)); }
    void DeferReference(void*, const TypeDesc*, std::string path, int) override {
        errors.push_back("a reference by path (" + path + ") in a value read back");
    }
    std::shared_ptr<void> LoadAsset(std::string_view kind, const std::string& path, int) override {
        errors.push_back("an asset (" + std::string(kind) + " " + path + ") in a value read back");
        return nullptr;
    }
    std::vector<std::string> errors;
};

// The enumerations fields and method arguments use, each once.
std::set<const TypeDesc*> EnumsIn(const TypeDesc* d, std::set<const TypeDesc*>& seen) {
    std::set<const TypeDesc*> found;
    if (!d || !seen.insert(d).second) return found;
    if (d->kind == TypeDesc::Kind::Enum) found.insert(d);
    if (d->element) found.merge(EnumsIn(d->element, seen));
    if (const TypeInfo* r = d->kind == TypeDesc::Kind::Record ? d->Record() : nullptr)
        for (auto& f : r->fields)
            found.merge(EnumsIn(f.type, seen));
    return found;
}

TEST(Registry, EveryEnumerationMemberRoundTripsByItsDeclaredName) {
    std::set<const TypeDesc*> seen;
    std::set<const TypeDesc*> enums(TypeRegistry::AllEnums().begin(), TypeRegistry::AllEnums().end());
    for (const TypeInfo* t : TypeRegistry::All()) {
        for (auto& f : t->fields)
            enums.merge(EnumsIn(f.type, seen));
        for (auto& m : t->methods)
            enums.merge(EnumsIn(m.argument, seen));
    }
    ASSERT_FALSE(enums.empty());
    for (const TypeDesc* e : enums) {
        SCOPED_TRACE(e->name);
        EXPECT_EQ(TypeRegistry::FindEnum(e->name), e) << "used by a field but not registered by its name";
        EXPECT_TRUE(e->namesDeclared)
            << "its names are a second list beside the enumeration; declare it with "
               "KAMI_ENUM so the names come from the declaration";
        ASSERT_FALSE(e->enumerators.empty());
        std::set<std::string> names;
        std::set<std::int64_t> numbers;
        for (auto& [name, number] : e->enumerators) {
            EXPECT_TRUE(names.insert(name).second) << name << " is there twice";
            EXPECT_TRUE(numbers.insert(number).second) << name << " shares its number " << number;
            int storage = -12345;
            Collect ctx;
            ASSERT_TRUE(FromValue(*e, &storage, Value::String(name), ctx)) << name;
            EXPECT_EQ(storage, number) << name;
            Value back = ToValue(*e, &storage);
            EXPECT_EQ(back.text, name);
            EXPECT_EQ(back.integer, number);
        }
    }
}

// A designer field is found by its name on its type and on every type derived from it, and its
// default value written out reads back into it unchanged.
TEST(Registry, EveryFieldIsFoundByItsNameAndItsValueReadsBack) {
    int types = 0;
    for (const TypeInfo* t : TypeRegistry::All()) {
        SCOPED_TRACE(t->name);
        std::unique_ptr<Component> component = t->create ? t->create() : nullptr;
        std::shared_ptr<void> record = t->createRecord ? t->createRecord() : nullptr;
        // An abstract base has no value of its own; its fields are read back in the types made from it.
        void* storage = component ? TypeInfo::Storage(component.get()) : record.get();
        std::set<std::string> names;
        t->ForEachField([&](const FieldInfo& f) {
            SCOPED_TRACE(f.name);
            EXPECT_TRUE(names.insert(f.name).second) << "two fields share the name";
            EXPECT_EQ(t->FindField(f.name), &f);
            if (!storage || !f.designer) return;
            void* at = f.address(storage);
            Value written = ToValue(*f.type, at);
            Collect ctx;
            EXPECT_TRUE(FromValue(*f.type, at, written, ctx));
            for (auto& e : ctx.errors)
                ADD_FAILURE() << e;
            EXPECT_EQ(ToValue(*f.type, at).ToString(), written.ToString());
        });
        std::set<std::string> methods;
        for (auto& m : t->methods) {
            EXPECT_TRUE(methods.insert(m.name).second) << m.name << " is there twice";
            EXPECT_EQ(t->FindMethod(m.name), &m);
        }
        for (auto& s : t->statics)
            EXPECT_EQ(t->FindStatic(s.name), &s);
        ++types;
    }
    EXPECT_GT(types, 0);
}

// Records standing for types in two translation units whose registrations run in the other order.
struct LateBase {
    int shared = 1;
};
struct EarlyDerived : LateBase {
    int own = 2;
};
struct Orphan {
    int own = 0;
};
struct NeverRegistered {};

TEST(Registry, ABaseRegisteredAfterItsTypeIsLinkedAtTheFirstLookUp) {
    Register<EarlyDerived>("EarlyDerived").Base<LateBase>().KAMI_FIELD(own);
    Register<LateBase>("LateBase").KAMI_FIELD(shared);
    const TypeInfo* derived = TypeRegistry::Find<EarlyDerived>();
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->base, TypeRegistry::Find<LateBase>());
    EXPECT_TRUE(derived->IsA(TypeRegistry::Find("LateBase")));
    const FieldInfo* shared = derived->FindField("shared");
    ASSERT_NE(shared, nullptr);
    EarlyDerived record;
    record.shared = 7;
    EXPECT_EQ(ToValue(*shared->type, shared->address(&record)).integer, 7);
}

TEST(RegistryDeathTest, ABaseThatNeverRegistersStopsTheProgramNamingTheType) {
    EXPECT_DEATH(
        {
            Register<Orphan>("Orphan").Base<NeverRegistered>().KAMI_FIELD(own);
            (void)TypeRegistry::Find("Orphan");
        },
        "Orphan has a base type that is not registered");
}

} // namespace
