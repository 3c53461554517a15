// The identity map: first-registered lookups, removal of only the own entry, growth and
// compaction that keep the order of entries of one element, and the resolution pass.
#include "Fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using telmur_test::document;
using telmur_test::LoadedData;

// An identified wrapper whose references are settled on demand: it counts the pass's calls.
class Probe : public TELMURWrapper_IdObject {
public:
    explicit Probe(telmur60::IdObject& object, bool unresolved = false)
        : TELMURWrapper_IdObject(object) {
        if (unresolved)
            clearReferencesResolved();
    }
    int calls = 0;
    bool answer = true;
    std::vector<const Probe*>* visits = nullptr;

protected:
    bool resolveReferences_internal(telmur_api::Result*) override {
        ++calls;
        if (visits)
            visits->push_back(this);
        return answer;
    }
};

std::string structures(int n) {
    std::string body;
    for (int i = 0; i < n; ++i)
        body += "<Structure id=\"s" + std::to_string(i) + "\"/>\n";
    return body;
}

using IdentityMapTest = model_test::ModelTest;

TEST_F(IdentityMapTest, LookupFindsTheFirstRegisteredWrapperStillAlive) {
    LoadedData fixture(document(structures(2)));
    const auto elements = fixture.structures();
    ASSERT_EQ(elements.size(), 2u);
    const telmur60::IdObject* s0 = elements[0];

    auto* first = new Probe(*elements[0]);
    auto* second = new Probe(*elements[0]);
    auto* third = new Probe(*elements[0]);
    auto* other = new Probe(*elements[1]);
    auto* more = new Probe(*elements[1]);
    auto* most = new Probe(*elements[1]);
    EXPECT_EQ(first->getID(), ACL_String("s0"));
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(s0), first);
    EXPECT_EQ(TELMURWrapper_IdObject::resolveUnformedObjectReference(other, s0), first);

    // Removing a later wrapper leaves the first in front; removing the first uncovers the next
    // one in registration order.
    delete second;
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(s0), first);
    delete first;
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(s0), third);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(elements[1]), other);
    delete third;
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(s0), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(elements[1]), other);
    // An element whose wrappers are all gone, while others live, can be wrapped again: with
    // as many live entries as removed ones, the map does not file its entries again first.
    auto* again = new Probe(*elements[0]);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(s0), again);
    delete again;
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(s0), nullptr);
    delete more;
    delete most;
    delete other;
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(elements[1]), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(nullptr), nullptr);
}

// Elements are found by their number in their file: the same numbers in two files stay apart,
// a file's slots go with its last wrapper (and its address may then be another file's), and
// slots that cannot be had leave the wrapper unregistered and the map as it was.
TEST_F(IdentityMapTest, ElementsOfSeveralFilesStayApartAndEachFileGoesWithItsLastWrapper) {
    auto a = std::make_unique<LoadedData>(document(structures(3)));
    LoadedData b(document(structures(3)));
    std::vector<Probe*> inA, inB;
    for (telmur60::Structure* s : a->structures())
        inA.push_back(new Probe(*s));
    for (telmur60::Structure* s : b.structures())
        inB.push_back(new Probe(*s));
    ASSERT_EQ(inA.size(), 3u);
    ASSERT_EQ(inB.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(a->structures()[i]), inA[i]);
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(b.structures()[i]), inB[i]);
    }
    for (Probe* p : inA)
        delete p;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(a->structures()[i]), nullptr);
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(b.structures()[i]), inB[i]);
    }
    a.reset();
    LoadedData c(document(structures(5)));
    const auto inC = c.structures();
    {
        telmur_test::FailingAllocations failing(1, 1); // the id's copy first, then the slots
        Probe unregistered(*inC[4]);
        EXPECT_EQ(unregistered.getID(), ACL_String("s4"));
        EXPECT_EQ(failing.fired(), 1);
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(inC[4]), nullptr);
        EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), 3u);
    }
    Probe registered(*inC[4]);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(inC[4]), &registered);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(inC[0]), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(b.structures()[0]), inB[0]);
    for (Probe* p : inB)
        delete p;
}

TEST_F(IdentityMapTest, GrowthAndRemovalKeepTheOrderOfEntriesOfOneElement) {
    // Enough elements for the table to grow many times between the wrappers of one element,
    // and for removals to leave more removed entries than live ones (the map then compacts).
    const int n = 5000;
    LoadedData fixture(document(structures(n)));
    const auto elements = fixture.structures();
    ASSERT_EQ(elements.size(), std::size_t(n));

    std::vector<Probe*> firsts, seconds, thirds(n, nullptr);
    for (int i = 0; i < n; ++i) {
        firsts.push_back(new Probe(*elements[i]));
        // Every tenth element gets its second wrapper right away, the others after all firsts.
        if (i % 10 == 0)
            seconds.push_back(new Probe(*elements[i]));
    }
    for (int i = 0; i < n; ++i)
        if (i % 10 != 0)
            seconds.push_back(new Probe(*elements[i]));
    for (int i = 0; i < n; i += 7)
        thirds[i] = new Probe(*elements[i]);
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), unsigned(2 * n + (n + 6) / 7));

    auto wrongLookups = [&](auto expected) {
        int wrong = 0;
        for (int i = 0; i < n; ++i)
            wrong += TELMURWrapper_IdObject::lookupTELMURIdObject(elements[i]) != expected(i);
        return wrong;
    };
    EXPECT_EQ(wrongLookups([&](int i) { return firsts[i]; }), 0);
    for (Probe* p : firsts)
        delete p;
    int wrong = 0;
    for (Probe* p : seconds)
        wrong += TELMURWrapper_IdObject::lookupTELMURIdObject(&p->getTELMURIdObject()) != p;
    EXPECT_EQ(wrong, 0);
    for (Probe* p : seconds)
        delete p;
    EXPECT_EQ(wrongLookups([&](int i) { return thirds[i]; }), 0);
    for (Probe* p : thirds)
        delete p;
    EXPECT_EQ(wrongLookups([](int) { return nullptr; }), 0);
}

TEST_F(IdentityMapTest, PassVisitsEveryWrapperWithUnresolvedReferencesOnce) {
    // A pass over an empty map does nothing.
    TELMURWrapper_IdObject::resolveAllReferences(nullptr);

    const int n = 60;
    LoadedData fixture(document(structures(n)));
    const auto elements = fixture.structures();
    std::vector<Probe*> probes;
    for (int i = 0; i < n; ++i)
        probes.push_back(new Probe(*elements[i], /*unresolved=*/i % 3 != 0));
    // A second wrapper of one element is visited on its own account.
    probes.push_back(new Probe(*elements[1], /*unresolved=*/true));
    // One wrapper keeps failing: it is asked again by every pass.
    probes[2]->answer = false;
    std::vector<const Probe*> visits, expectedVisits;
    for (Probe* p : probes) {
        p->visits = &visits;
        if (!p->areReferencesResolved())
            expectedVisits.push_back(p);
    }

    // The pass walks the wrappers in registration order.
    TELMURWrapper_IdObject::resolveAllReferences(nullptr);
    EXPECT_EQ(visits, expectedVisits);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const bool unresolved = i == std::size_t(n) || i % 3 != 0;
        EXPECT_EQ(probes[i]->calls, unresolved ? 1 : 0) << "wrapper " << i;
        EXPECT_EQ(probes[i]->areReferencesResolved(), i != 2) << "wrapper " << i;
    }

    // Only the wrapper still unresolved is asked again, and resolveReferences asks only while
    // something is left.
    TELMURWrapper_IdObject::resolveAllReferences(nullptr);
    EXPECT_EQ(probes[2]->calls, 2);
    EXPECT_EQ(probes[1]->calls, 1);
    probes[1]->resolveReferences(nullptr);
    EXPECT_EQ(probes[1]->calls, 1);
    probes[2]->answer = true;
    probes[2]->resolveReferences(nullptr);
    EXPECT_EQ(probes[2]->calls, 3);
    EXPECT_TRUE(probes[2]->areReferencesResolved());

    // With every flag set, a pass calls nothing.
    TELMURWrapper_IdObject::resolveAllReferences(nullptr);
    int calls = 0;
    for (Probe* p : probes)
        calls += p->calls;
    EXPECT_EQ(calls, 2 * n / 3 + 1 + 2);
    for (Probe* p : probes)
        delete p;
}

} // namespace
