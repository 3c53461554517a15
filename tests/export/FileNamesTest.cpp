// The URDF file names of the hierarchies: safe for a file system and unique regardless of case,
// since two robots whose names differ only in case would overwrite each other on file systems
// that fold case.
#include "Writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

telmur_export::JointTree treesNamed(const std::vector<std::string>& names) {
    telmur_export::JointTree tree;
    for (const std::string& name : names)
        tree.trees.push_back({name, 0, 0});
    return tree;
}

TEST(UrdfFileNames, UniqueRegardlessOfCase) {
    std::vector<std::string> warnings;
    EXPECT_EQ(
        telmur_export::urdfFileNames(
            treesNamed({"Arm", "arm", "ARM", "arm_2", "a/b", "", ".hidden", "Tool"}), warnings),
        (std::vector<std::string>{"Arm.urdf", "arm_2.urdf", "ARM_3.urdf", "arm_2_2.urdf",
                                  "a_b.urdf", "robot.urdf", "robot.hidden.urdf", "Tool.urdf"}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "the URDF of the hierarchy \"arm\" is written as \"arm_2.urdf\"",
                  "the URDF of the hierarchy \"ARM\" is written as \"ARM_3.urdf\"",
                  "the URDF of the hierarchy \"arm_2\" is written as \"arm_2_2.urdf\"",
                  "the URDF of the hierarchy \"a/b\" is written as \"a_b.urdf\"",
                  "the URDF of the hierarchy \"\" is written as \"robot.urdf\"",
                  "the URDF of the hierarchy \".hidden\" is written as \"robot.hidden.urdf\""}));
}

} // namespace
