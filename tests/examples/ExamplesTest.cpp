// The bundled example documents, imported by telmur-import: real content of
// their JSON, read back with RapidJSON.
#include "support/Commands.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using telmur_test::str;

// Each test makes one Import, checks status first with output as the failure message, and only
// then walks json through member(). The Values a test holds are references into json, so the
// Import must stay alive as long as they are read.
struct Import {
    // Starts at -1 so that a status nobody has set cannot pass for the 0 that means success.
    int status = -1;
    std::string output;
    rapidjson::Document json;
};

// Runs telmur-import on an example with the given options.
Import importExample(const std::string& example, const std::string& options = "") {
    const telmur_test::CommandOutput run =
        telmur_test::runImport(options, telmur_test::examplePath(example));
    // The text is parsed whatever the exit status was, so json says nothing about success by
    // itself; callers assert on status before they read it.
    Import import;
    import.status = run.status;
    import.output = run.out;
    import.json = telmur_test::parseJson(run.out);
    // A RapidJSON Document can be moved but not copied, which makes Import a move-only type too;
    // returning the local works because it is moved or built in place.
    return import;
}

// Looks a key up without tripping RapidJSON's own assertion on an absent key, which would end the
// whole test program. A missing key is recorded as a failure and yields a null Value, so nested
// calls carry on: if "Structures" were absent, looking up "arm" in it would report "no member
// Structures" and then "no member arm".
const rapidjson::Value& member(const rapidjson::Value& object, const char* key) {
    // Static because the function returns a reference, which has to outlive the call. A default
    // Value is null, hence not an object, and that sends the next nested lookup down the failure
    // path as well.
    static const rapidjson::Value missing;
    // The type test must come first: HasMember may only be called on an object.
    if (!object.IsObject() || !object.HasMember(key)) {
        // ADD_FAILURE notes the failure and goes on. The fatal ASSERT macros would not compile
        // here, since they return without a value.
        ADD_FAILURE() << "no member " << key;
        return missing;
    }
    return object[key];
}

TEST(Examples, RobotArmDocument) {
    const Import run = importExample("robot-arm.xml", "--no-mechanism");
    // Fatal, since the lookups below make sense only for an import that succeeded.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.json.HasMember("Diagnostics")) << "JT warnings are dropped";
    EXPECT_FALSE(run.json.HasMember("Error"));
    const rapidjson::Value& doc = member(run.json, "Document");
    // The keys are compared as one string, so a member too many fails the test just as a missing
    // one does.
    EXPECT_EQ(telmur_test::keysOf(doc),
              "ClassType Headers AttribOwners Structures StructureRevisions");
    EXPECT_EQ(str(member(member(doc, "Structures"), "arm")["ClassType"]), "Mechanism");
    // References are followed by hand: MasterRef "arm" is the key found in Structures above, and
    // "arm-rev" is in turn what the view's RevisionRef must name.
    const rapidjson::Value& revision = member(member(doc, "StructureRevisions"), "arm-rev");
    EXPECT_EQ(str(revision["ClassType"]), "MechanismRevision");
    EXPECT_EQ(str(member(revision, "MasterRef")), "arm");

    // Views, constraint instances and constraints share this one object, keyed by id: "arm-view",
    // "j1" and "revolute" are all looked up in it.
    const rapidjson::Value& owners = member(doc, "AttribOwners");
    const rapidjson::Value& view = member(owners, "arm-view");
    EXPECT_EQ(str(view["ClassType"]), "MechanismRevisionView");
    EXPECT_EQ(str(member(view, "RevisionRef")), "arm-rev");
    EXPECT_EQ(telmur_test::keysOf(member(view, "Occurrences")),
              "occ-base occ-shoulder occ-upperarm occ-elbow occ-forearm occ-wrist occ-flange");
    const rapidjson::Value& gde = member(view, "GDEInstances");
    // Fatal because gde[6] below needs seven entries. Checking the first and the last of them also
    // pins the order of the list.
    ASSERT_EQ(gde.Size(), 7u);
    EXPECT_EQ(str(gde[0]), "fix-base");
    EXPECT_EQ(str(gde[6]), "j6");

    // A marker with a translation, and the tool centre point's 4x4 placement.
    const rapidjson::Value& base = member(member(view, "Occurrences"), "occ-base");
    const rapidjson::Value& exit = member(member(base, "Markers"), "mk-base-out");
    const rapidjson::Value& placement = member(member(exit, "Transform"), "Transform");
    // Type and length are settled before placement[2] is read, as RapidJSON allows indexing only
    // within an array. Three numbers mean a bare translation here, and index 2 is its z.
    ASSERT_TRUE(placement.IsArray());
    ASSERT_EQ(placement.Size(), 3u);
    EXPECT_DOUBLE_EQ(placement[2].GetDouble(), 0.29);
    EXPECT_EQ(str(member(member(member(base, "References"), "impl-base"), "PathRefs")[0]),
              "ext-base");

    // The first axis: joint limits, driver and the two target markers.
    const rapidjson::Value& axis = member(owners, "j1");
    EXPECT_EQ(str(axis["ClassType"]), "ConstraintInstance");
    EXPECT_EQ(str(member(axis, "Name")), "Axis 1");
    EXPECT_EQ(str(member(axis, "InstancedRef")), "revolute");
    const rapidjson::Value& limits =
        member(member(member(axis, "PropertyGroup"), "Properties"), "j1-lim");
    EXPECT_EQ(str(limits["ClassType"]), "JointLimits");
    const rapidjson::Value& range = member(limits, "RangeWithUnit");
    EXPECT_DOUBLE_EQ(member(range, "LowerLimit").GetDouble(), -2.96);
    EXPECT_DOUBLE_EQ(member(range, "UpperLimit").GetDouble(), 2.96);
    const rapidjson::Value& motor =
        member(member(member(axis, "DriverData"), "DriverComponents"), "j1-motor");
    EXPECT_DOUBLE_EQ(member(motor, "Velocity").GetDouble(), 4.06);
    // The targets are keyed by their own ids, and TargetRef holds the marker's id: "mk-base-out"
    // is the marker read above under occ-base.
    const rapidjson::Value& targets = member(axis, "ConstraintTargetRefs");
    EXPECT_EQ(str(member(member(targets, "j1-parent"), "TargetRef")), "mk-base-out");
    EXPECT_EQ(str(member(member(targets, "j1-child"), "TargetRef")), "mk-shoulder-in");

    // This is the constraint that j1's InstancedRef named above: the instance holds limits, driver
    // and targets, while the kind of joint is stored once in the shared constraint.
    const rapidjson::Value& revoluteJoint = member(owners, "revolute");
    EXPECT_EQ(str(revoluteJoint["ClassType"]), "Constraint");
    EXPECT_EQ(member(member(revoluteJoint, "JointData"), "JointType").GetInt(), 1);
}

TEST(Examples, ProductStructureDocument) {
    const Import run = importExample("product-structure.xml");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.json.HasMember("Diagnostics"));
    const rapidjson::Value& doc = member(run.json, "Document");

    const rapidjson::Value& gearbox = member(member(doc, "Structures"), "gearbox");
    EXPECT_EQ(str(gearbox["ClassType"]), "Structure");
    EXPECT_EQ(str(member(gearbox, "SubType")), "assembly");
    // Fatal because the next line reads entry 1, the second and last.
    ASSERT_EQ(member(gearbox, "ApplicationRefs").Size(), 2u);
    EXPECT_EQ(str(member(gearbox, "ApplicationRefs")[1]["Label"]), "100-4711");
    const rapidjson::Value& values =
        member(member(member(gearbox, "Attributes"), "gearbox-ud"), "Values");
    ASSERT_EQ(values.Size(), 2u);
    EXPECT_EQ(str(values[1]["Value"]), "released");

    const rapidjson::Value& revisions = member(doc, "StructureRevisions");
    EXPECT_EQ(telmur_test::keysOf(revisions), "gearbox-a gearbox-b housing-c shaft-a");
    EXPECT_EQ(str(member(member(revisions, "gearbox-b"), "Revision")), "B");
    EXPECT_EQ(str(member(member(revisions, "housing-c"), "MasterRef")), "housing");

    const rapidjson::Value& owners = member(doc, "AttribOwners");
    // Of the two gearbox revisions listed above, the view must point at gearbox-b; a link to
    // gearbox-a would be a well-formed reference but the wrong one.
    const rapidjson::Value& view = member(owners, "gearbox-view");
    EXPECT_EQ(str(member(view, "RevisionRef")), "gearbox-b");
    EXPECT_EQ(member(view, "RequiredInstances").Size(), 2u);
    EXPECT_EQ(str(member(view, "GDEInstances")[0]), "hole-pattern-1");
    const rapidjson::Value& shaft = member(member(view, "Occurrences"), "occ-shaft");
    EXPECT_EQ(str(member(shaft, "Instances")[0]), "inst-shaft");
    // A reference stored under one occurrence that leads to another: it belongs to occ-shaft and
    // names occ-housing.
    const rapidjson::Value& bore = member(member(shaft, "References"), "occ-shaft-bore");
    EXPECT_EQ(str(member(bore, "OccurrenceRef")), "occ-housing");
    EXPECT_EQ(str(member(member(bore, "EntityRef"), "ClassType")), "LocatorRef");

    // The instance carries two links, InstancedPart to a view and InstancedRef to a revision, the
    // same housing-c whose master was checked above.
    const rapidjson::Value& instance = member(owners, "inst-housing");
    EXPECT_EQ(str(instance["ClassType"]), "Instance");
    EXPECT_EQ(str(member(instance, "InstancedPart")), "housing-view");
    EXPECT_EQ(str(member(instance, "InstancedRef")), "housing-c");
    EXPECT_EQ(str(member(member(instance, "PropertyGroup"), "ClassType")), "PropertyGroup");
    EXPECT_EQ(str(member(member(owners, "hole-pattern-1"), "InstancedRef")), "hole-pattern");
    EXPECT_EQ(str(member(member(doc, "ViewControls"), "vc-design")["Name"]), "Design");
}

TEST(Examples, WeldingCellDocument) {
    const Import run = importExample("welding-cell.xml", "--no-mechanism");
    ASSERT_EQ(run.status, 0) << run.output;
    const rapidjson::Value& doc = member(run.json, "Document");
    const rapidjson::Value& roots = member(member(member(doc, "Headers"), "hdr"), "TraverseRoots");
    // Both roots are compared by position, so their order in the header must survive the import.
    ASSERT_EQ(roots.Size(), 2u);
    EXPECT_EQ(str(roots[0]), "robot-view");
    EXPECT_EQ(str(roots[1]), "positioner-view");
    const rapidjson::Value& owners = member(doc, "AttribOwners");
    for (const char* view : {"robot-view", "positioner-view"}) {
        EXPECT_EQ(str(member(owners, view)["ClassType"]), "MechanismRevisionView");
        EXPECT_EQ(member(member(owners, view), "Occurrences").MemberCount(), 3u) << view;
    }
    const rapidjson::Value& slide = member(owners, "positioner-j1");
    EXPECT_EQ(str(member(slide, "InstancedRef")), "translational");
    // The torch's tool frame is a 3x3 rotation: a full matrix.
    const rapidjson::Value& torch = member(
        member(member(member(owners, "robot-view"), "Occurrences"), "robot-torch"), "Markers");
    const rapidjson::Value& tool = member(member(torch, "robot-torch-tool"), "Transform");
    EXPECT_EQ(member(tool, "TransformType").GetInt(), 2);
    // The 3x3 rotation is widened to four rows, so rows[3][3] is a 1 that the rotation itself does
    // not contain.
    const rapidjson::Value& rows = member(tool, "Transform");
    ASSERT_EQ(rows.Size(), 4u);
    // A quarter turn about z has -1 at row 0, column 1 and +1 at row 1, column 0. A transposed
    // matrix would swap the two signs, so this pair pins the row order.
    EXPECT_DOUBLE_EQ(rows[0][1].GetDouble(), -1.0);
    EXPECT_DOUBLE_EQ(rows[1][0].GetDouble(), 1.0);
    EXPECT_DOUBLE_EQ(rows[3][3].GetDouble(), 1.0);
}

} // namespace
