// telmur._core: the Python classes over the loader. Documents, mechanisms, links and joints are
// handles that hold their document's state and check on every use that it is still open;
// diagnostics, limits, drivers and markers are plain values copied out while it is.
#include "Session.h"

#include "../../host/Loops.h"
#include "../../host/Report.h"
#include "Html.h"
#include "Text.h"
#include "Writers.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace py = pybind11;

namespace telmur_python {

namespace {

using telmur_export::text;

// Maps the empty string to None on the Python side, so a caller cannot tell an absent text from an
// empty one.
std::optional<std::string> optionalText(const std::string& s) {
    if (s.empty())
        return std::nullopt;
    return s;
}

// A 4x4 homogeneous matrix (column vectors: a point p of the frame is R p + t in its parent).
py::array_t<double> matrixOf(const telmur_export::Frame& frame) {
    // numpy hands out this memory uninitialised, so all sixteen elements must be written before
    // the array is returned.
    py::array_t<double> m({4, 4});
    // The unchecked view skips bounds tests on each access; the loops below stay within the shape
    // fixed one line above.
    auto a = m.mutable_unchecked<2>();
    // Each pass fills row i with a row of the rotation and one translation component, and clears
    // one element of the bottom row. An identity rotation with t = (1, 2, 3) gives the rows 1 0 0
    // 1, 0 1 0 2, 0 0 1 3 and 0 0 0 1.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a(i, j) = frame.r[i][j];
        a(i, 3) = frame.t[i];
        a(3, i) = 0;
    }
    // The corner is the one element the loop does not reach.
    a(3, 3) = 1;
    return m;
}

// Copies the three components into a new numpy array, so the result stays valid after the tree
// that held the vector is emptied by a close.
py::array_t<double> vectorOf(const telmur_export::Vec3& v) {
    py::array_t<double> a(3);
    auto w = a.mutable_unchecked<1>();
    for (int i = 0; i < 3; ++i)
        w(i) = v[i];
    return a;
}

// Owns copies of its texts and points at nothing in the document, so Python may keep it after the
// document is closed.
struct Diagnostic {
    int code;
    int severity;
    std::string message;
    std::optional<int> line;
    std::optional<std::string> element;
};

std::vector<Diagnostic> diagnosticsOf(const std::vector<telmur_import::Diagnostic>& list) {
    std::vector<Diagnostic> out;
    for (const telmur_import::Diagnostic& d : list)
        out.push_back({d.code, d.severity, d.message,
                       d.line > 0 ? std::optional<int>(d.line) : std::nullopt,
                       optionalText(d.element)});
    return out;
}

// The bounds are in the document's own unit, unlike Joint.range, which is in radians or metres. An
// empty bound means the document sets none on that side; it is not zero.
struct Limits {
    std::string dof;
    std::optional<double> lower, upper;
    std::optional<std::string> unit;
};

// An empty velocity or acceleration means that the document gives no value, which differs from a
// value of 0.
struct Driver {
    std::string type;
    std::string dof;
    std::optional<double> velocity, acceleration;
};

// The frame is a Python object, so a Marker may be made, copied and destroyed only while the GIL
// is held.
struct Marker {
    std::string id;
    std::optional<std::string> name;
    std::string type;
    py::array_t<double> frame; // in the component's frame
};

// What every handle holds: the document (kept alive) and the analysis.
struct Handle {
    // The analysis refers back to its document by a plain pointer, so a handle needs both members:
    // this one keeps that pointer valid for as long as the analysis can be reached from Python.
    std::shared_ptr<DocumentState> document;
    // The document lists analyses other than its default one by weak pointers, so the handles are
    // what keeps such an analysis alive.
    std::shared_ptr<AnalysisState> analysis;

    // Builds the tree on first use and throws Closed once the document is closed. The reference
    // points into the analysis and must not be kept beyond the current call.
    const telmur_export::JointTree& tree() const { return analysis->jointTree(); }
};

struct Link;

// A joint has no record of its own in the tree: it is stored with the link that hangs on it, so
// index is that child link's index.
struct Joint {
    Handle handle;
    int index;

    // Goes through tree(), so each property that calls it also gets the check for a closed
    // document.
    const telmur_export::ExportLink& link() const {
        // The index is not range-checked. It holds because the tree is built once per analysis,
        // and after a close tree() throws before the emptied list is indexed.
        return handle.tree().links[static_cast<std::size_t>(index)];
    }
};

// Refers to its link by position in the plain joint tree, not in the tree with loops that
// exportTree() may return; the two must not be mixed.
struct Link {
    Handle handle;
    int index;

    const telmur_export::ExportLink& link() const {
        return handle.tree().links[static_cast<std::size_t>(index)];
    }
    std::vector<Link> children() const {
        // Called for its effects: it builds the children lists if needed, and throws after a
        // close, when those lists are cleared and the index below would be out of range.
        handle.tree();
        std::vector<Link> out;
        // The children share this link's handle, so each of them keeps the document state and the
        // analysis alive too.
        for (int child : handle.analysis->children[static_cast<std::size_t>(index)])
            out.push_back({handle, child});
        return out;
    }
};

struct Mechanism {
    Handle handle;

    // Checks that the document is open without building the joint tree, so status, reasons and the
    // other properties that need just the analysis do not pay for it.
    const telmur_import::MechanismAnalysis& analysis() const {
        handle.analysis->check();
        return handle.analysis->analysis;
    }
    // Null when the analysis has no root; then ok is False, and hierarchies and jt_files are empty
    // lists instead of errors.
    const TELMUR_MechanismRoot* builtRoot() const { return analysis().root(); }
    // Gives one starting link per tree, in tree order. The indices come from the plain joint tree,
    // which is also the one Link looks them up in.
    std::vector<Link> hierarchies() const {
        const telmur_export::JointTree& tree = handle.tree();
        std::vector<Link> out;
        if (builtRoot())
            for (const telmur_export::ExportTree& t : tree.trees)
                out.push_back({handle, t.first});
        return out;
    }
    // The tree for the exports and their settings, as telmur-import makes them; raises when
    // there is no root to export.
    telmur_export::ExportSettings settings(const std::string& meshExt, const std::string& prefix,
                                           bool compact) const {
        // The root is tested before the arguments, so a mechanism without one raises the same
        // ValueError whatever the mesh options are. The message carries the library's status, or
        // says that the view does not exist when there is no library object.
        const telmur_import::MechanismAnalysis& a = analysis();
        if (!a.library || !a.library->getRoot())
            throw std::invalid_argument("no mechanism root to export (" +
                                        std::string(a.library
                                                        ? TELMUR_nameOf(a.library->getStatus())
                                                        : "no such mechanism view") +
                                        ")");
        // A prefix alone is refused, while an extension without a prefix is accepted.
        if (!prefix.empty() && meshExt.empty())
            throw std::invalid_argument("mesh_prefix needs mesh_ext");
        telmur_export::ExportSettings settings;
        settings.meshExtension = meshExt;
        settings.meshPrefix = prefix;
        settings.compact = compact;
        // Only the last path component goes into the export: '/data/arm.xml' becomes 'arm.xml', so
        // the output does not depend on the folder the document was loaded from.
        settings.source = std::filesystem::path(handle.document->file).filename().string();
        return settings;
    }
};

// Copies share one state, so closing the document through one Python object closes it for all the
// others.
struct Document {
    std::shared_ptr<DocumentState> state;

    // The way in for properties that need the loaded data. The file name, the closed flag, close()
    // and the repr use state directly, so they still work on a closed document.
    const DocumentState& open() const {
        state->check();
        return *state;
    }
};

// Each export warning as a Python warning of the category.
void warn(const py::object& category, const std::string& output,
          const std::vector<std::string>& warnings) {
    // PyErr_WarnEx returns a negative value when the user's filters turn the warning into an
    // exception; that exception is already set and must be passed on. A C++ function has no Python
    // frame, so level 2 names the caller of the Python function that called in.
    for (const std::string& warning : warnings)
        if (PyErr_WarnEx(category.ptr(), (output + ": " + warning).c_str(), 2) < 0)
            throw py::error_already_set();
}

// The order of the steps is fixed, whatever order the Python arguments are given in. prefer = [A,
// B], defer = [C] and reverse = True give Prefer A, Prefer B, Defer C, Reverse.
std::vector<telmur_import::Reordering> reorderingsOf(const std::vector<std::string>& prefer,
                                                     const std::vector<std::string>& defer,
                                                     bool reverse) {
    std::vector<telmur_import::Reordering> steps;
    for (const std::string& name : prefer)
        steps.push_back({telmur_import::Reordering::Prefer, name});
    for (const std::string& name : defer)
        steps.push_back({telmur_import::Reordering::Defer, name});
    // Reverse concerns no single component, so its name stays empty.
    if (reverse)
        steps.push_back({telmur_import::Reordering::Reverse, {}});
    return steps;
}

// Returns copies of the labels, one inner list per path; a null root gives an empty list.
std::vector<std::vector<std::string>> jtPaths(const TELMUR_MechanismRoot* root) {
    std::vector<std::vector<std::string>> out;
    if (!root)
        return out;
    TELMUR_ApplicationRefPathVector paths;
    root->addJtReferencePaths(paths);
    for (const TELMUR_ApplicationRefPath& path : paths) {
        // The inner list is added before its labels are read, so a path without labels still shows
        // up as an empty list. The reference stays valid because out does not grow again until the
        // next pass.
        std::vector<std::string>& labels = out.emplace_back();
        for (int i = 0; i < path.size(); ++i)
            labels.push_back(text(path.getLabel(i)));
    }
    return out;
}

} // namespace

} // namespace telmur_python

// Runs once, when Python imports the module. A type is registered before the classes whose members
// return it, so that the signatures pybind11 writes into the docstrings show Python names instead
// of C++ ones.
PYBIND11_MODULE(_core, m) {
    using namespace telmur_python;
    m.doc() = "The TELMUR loader's classes; use the telmur package, which wraps them.";
    // A Closed thrown in a bound function reaches Python as ClosedError. It derives from
    // ValueError, so code that catches ValueError also catches the use of a closed document.
    py::register_exception<Closed>(m, "ClosedError", PyExc_ValueError);
    // Static storage lets the lambdas below use the category without capturing it, and keeps it
    // valid after this function has returned. PyErr_NewException returns a new reference, which is
    // taken over here, not counted again.
    static py::object exportWarning = py::reinterpret_steal<py::object>(
        PyErr_NewException("telmur.ExportWarning", PyExc_UserWarning, nullptr));
    m.attr("ExportWarning") = exportWarning;

    py::class_<Diagnostic>(m, "Diagnostic",
                           "A problem the load, the document model or the analysis reported.")
        .def_readonly("code", &Diagnostic::code)
        .def_readonly("severity", &Diagnostic::severity, "3 and above: errors; 2: warnings")
        .def_readonly("message", &Diagnostic::message)
        .def_readonly("line", &Diagnostic::line, "the line in the file, or None")
        .def_readonly("element", &Diagnostic::element, "the id of the element, or None")
        .def("__repr__", [](const Diagnostic& d) {
            return "<Diagnostic " + std::string(telmur_import::severityName(d.severity)) +
                   (d.line ? " line " + std::to_string(*d.line) : std::string()) + " [code " +
                   std::to_string(d.code) + "]: " + d.message + ">";
        });

    py::class_<Limits>(m, "Limits", "A joint's limits as the document gives them.")
        .def_readonly("dof", &Limits::dof, "the degree of freedom: 'x' ... 'rz'")
        .def_readonly("lower", &Limits::lower)
        .def_readonly("upper", &Limits::upper)
        .def_readonly("unit", &Limits::unit, "'deg', 'rad', 'mm', 'm', ... or None")
        .def("__repr__", [](const Limits& l) {
            // A missing bound is printed as None, so it cannot be mistaken for a bound of 0.
            auto n = [](const std::optional<double>& v) {
                return v ? telmur_export::number(*v) : std::string("None");
            };
            return "<Limits " + l.dof + " " + n(l.lower) + " to " + n(l.upper) +
                   (l.unit ? " " + *l.unit : std::string()) + ">";
        });
    py::class_<Driver>(m, "Driver", "A joint's driver.")
        .def_readonly("type", &Driver::type)
        .def_readonly("dof", &Driver::dof)
        .def_readonly("velocity", &Driver::velocity)
        .def_readonly("acceleration", &Driver::acceleration);
    py::class_<Marker>(m, "Marker", "A marker of a link's component.")
        .def_readonly("id", &Marker::id)
        .def_readonly("name", &Marker::name)
        .def_readonly("type", &Marker::type)
        .def_readonly("frame", &Marker::frame, "4x4 in the component's frame");

    // These properties read through link(), so each raises ClosedError after a close. The values
    // they return are copies and outlive it.
    py::class_<Joint>(m, "Joint", "How a link hangs on its parent.")
        .def_property_readonly(
            "name", [](const Joint& j) { return j.link().jointName; },
            "the constraint instance's name, else its id (as the URDF)")
        .def_property_readonly("id", [](const Joint& j) { return j.link().jointId; })
        .def_property_readonly(
            "type",
            [](const Joint& j) {
                return std::string(TELMUR_nameOf(j.link().source->getJointType()));
            },
            "the document's joint type: 'revolute', 'translational', ...")
        .def_property_readonly(
            "kind",
            [](const Joint& j) { return std::string(telmur_export::kindName(j.link().kind)); },
            "as the exports write it: 'revolute', 'continuous', 'prismatic' or 'fixed'")
        .def_property_readonly(
            "origin", [](const Joint& j) { return matrixOf(j.link().origin); },
            "4x4: the joint frame at zero in the parent link's frame")
        .def_property_readonly(
            "axis", [](const Joint& j) { return vectorOf(j.link().axis); },
            "the unit axis in the link's frame")
        .def_property_readonly(
            "range",
            [](const Joint& j)
                -> std::optional<std::pair<std::optional<double>, std::optional<double>>> {
                // Tells two cases apart: no limits at all gives None, while limits with one open
                // side give a pair such as (-1.5, None).
                const telmur_export::ExportLink& l = j.link();
                if (!l.hasLimits)
                    return std::nullopt;
                return std::pair{l.lower, l.upper};
            },
            "(lower, upper) in radians or metres as the exports write them (None for a side "
            "without a bound), or None without limits")
        .def_property_readonly(
            "limits",
            [](const Joint& j) -> std::optional<Limits> {
                // Read from the document's own joint, not from the export link, so the numbers
                // keep the document's unit and are not converted.
                const TELMURWrapper_JointLimits* limits = j.link().source->getJointLimits();
                if (!limits)
                    return std::nullopt;
                // Starts with just the degree of freedom. A bound is read only after the library
                // says it exists, so a missing one stays None.
                Limits out{TELMUR_nameOf(limits->getDegreeOfFreedom()), {}, {}, {}};
                if (limits->hasLowerLimit())
                    out.lower = limits->getLowerLimit();
                if (limits->hasUpperLimit())
                    out.upper = limits->getUpperLimit();
                // Both the range and its unit are optional in the document; without either the
                // unit is None and no default is assumed.
                const TELMURWrapper_RangeWithUnit* range = limits->getRangeWithUnit();
                if (range && range->hasUnit())
                    out.unit = text(range->getUnit());
                return out;
            })
        .def_property_readonly("driver",
                               [](const Joint& j) -> std::optional<Driver> {
                                   // A joint without a driver gives None, not an empty Driver.
                                   const TELMURWrapper_DriverComponent* d =
                                       j.link().source->getDriverComponent();
                                   if (!d)
                                       return std::nullopt;
                                   Driver out{TELMUR_nameOf(d->getDriverType()),
                                              TELMUR_nameOf(d->getDegreeOfFreedom()),
                                              {},
                                              {}};
                                   // The value is asked for only when present, which keeps 'not
                                   // given' apart from a velocity of 0.
                                   if (d->hasVelocity())
                                       out.velocity = d->getVelocity();
                                   if (d->hasAcceleration())
                                       out.acceleration = d->getAcceleration();
                                   return out;
                               })
        .def("__repr__", [](const Joint& j) {
            // Reads the tree as well, so even repr() of a joint raises ClosedError once its
            // document is closed.
            return "<Joint " + j.link().jointName + " " + telmur_export::kindName(j.link().kind) +
                   ">";
        });

    py::class_<Link>(m, "Link", "A link of a hierarchy: one component, hung on its parent.")
        .def_property_readonly(
            "name", [](const Link& l) { return text(l.link().source->getName()); },
            "the library's name (acceptable to the host), as in the JSON")
        .def_property_readonly(
            "document_name", [](const Link& l) { return l.link().name; },
            "the document's own name, as the exports write it")
        .def_property_readonly("occurrence",
                               [](const Link& l) -> std::optional<std::string> {
                                   // Both the component and its occurrence may be null, and an
                                   // occurrence with an empty id also counts as none.
                                   const TELMUR_MechanismComponent* c =
                                       l.link().source->getComponent();
                                   if (!c || !c->getOccurrence())
                                       return std::nullopt;
                                   return optionalText(text(c->getOccurrence()->getID()));
                               })
        .def_property_readonly("children", &Link::children)
        .def_property_readonly("parent",
                               [](const Link& l) -> std::optional<Link> {
                                   // A negative parent index marks a root, here and in the joint
                                   // property.
                                   const int parent = l.link().parent;
                                   if (parent < 0)
                                       return std::nullopt;
                                   // The parent gets the same handle, so walking up and down the
                                   // tree stays within one analysis.
                                   return Link{l.handle, parent};
                               })
        .def_property_readonly(
            "joint",
            [](const Link& l) -> std::optional<Joint> {
                if (l.link().parent < 0)
                    return std::nullopt;
                // The link's own index is passed on, not the parent's, because the joint above a
                // link is stored with that link. For link 3 hanging on link 1 this is Joint 3.
                return Joint{l.handle, l.index};
            },
            "None for a root")
        .def_property_readonly(
            "origin", [](const Link& l) { return matrixOf(l.link().origin); },
            "4x4: the link's frame at zero in its parent's (a root's in the world)")
        .def_property_readonly(
            "markers",
            [](const Link& l) {
                // Filled by the callback below through a reference; a link without a component
                // gives an empty list.
                std::vector<Marker> out;
                const TELMUR_MechanismComponent* c = l.link().source->getComponent();
                if (!c)
                    return out;
                // A return inside the callback skips that one marker and does not end the walk.
                c->forEachMarker([&](const TELMURWrapper_Marker* marker) {
                    if (!marker)
                        return;
                    // A marker without a transform keeps the default Frame and is still listed.
                    telmur_export::Frame frame;
                    if (const TELMURWrapper_Transform* t = marker->getTransform()) {
                        telmur_export::Conversion conversion;
                        frame = telmur_export::frameOf(t->getAsTrafoMatrix(), conversion);
                    }
                    // hasName() decides between a name and None, so a name that is present but
                    // empty is not turned into None, unlike an occurrence id.
                    out.push_back({text(marker->getID()),
                                   marker->hasName()
                                       ? std::optional<std::string>(text(marker->getName()))
                                       : std::nullopt,
                                   TELMUR_nameOf(marker->getType()), matrixOf(frame)});
                });
                return out;
            })
        .def_property_readonly(
            "jt_files", [](const Link& l) { return telmur_import::jtPathsOf(*l.link().source); },
            "the JT reference paths of the link's own parts, each a list of labels")
        .def("__repr__",
             [](const Link& l) { return "<Link " + text(l.link().source->getName()) + ">"; });

    // Kept in a variable because the single-file exports are added to the class further down, in a
    // loop.
    py::class_<Mechanism> mechanism(m, "Mechanism", "The mechanism analysis of a document.");
    mechanism
        .def_property_readonly("status",
                               [](const Mechanism& mech) {
                                   // The library pointer is null when the requested view does not
                                   // exist, so it has to be tested before the status is read.
                                   const auto& a = mech.analysis();
                                   return std::string(a.library
                                                          ? TELMUR_nameOf(a.library->getStatus())
                                                          : "no such mechanism view");
                               })
        .def_property_readonly("ok",
                               [](const Mechanism& mech) { return mech.builtRoot() != nullptr; })
        .def_property_readonly(
            "reasons",
            [](const Mechanism& mech) {
                // Takes the reorderings this analysis was made with, so the reasons belong to the
                // same request as the result.
                return diagnosticsOf(telmur_import::analysisDiagnostics(
                    mech.analysis(), mech.handle.analysis->reorderings));
            },
            "what the analysis leaves out or could not do, as diagnostics")
        .def_property_readonly("name",
                               [](const Mechanism& mech) -> std::optional<std::string> {
                                   const auto& a = mech.analysis();
                                   if (!a.library || !a.library->getRoot())
                                       return std::nullopt;
                                   return text(a.library->getRoot()->getName());
                               })
        .def_property_readonly("candidates",
                               [](const Mechanism& mech) {
                                   // Copies the names into plain strings. Without a library object
                                   // the list is empty, and no error is raised.
                                   std::vector<std::string> out;
                                   const auto& a = mech.analysis();
                                   if (a.library)
                                       for (const ACL_String& name :
                                            a.library->getNamesOfPotentialHierarchyRoots())
                                           out.push_back(text(name));
                                   return out;
                               })
        .def_property_readonly("views",
                               [](const Mechanism& mech) {
                                   std::vector<std::string> out;
                                   const auto& a = mech.analysis();
                                   if (a.library)
                                       for (const auto* view : a.library->getViews())
                                           out.push_back(text(view->getID()));
                                   return out;
                               })
        .def_property_readonly("hierarchies", &Mechanism::hierarchies)
        .def_property_readonly("jt_files",
                               [](const Mechanism& mech) { return jtPaths(mech.builtRoot()); })
        .def(
            "to_urdf",
            [](const Mechanism& mech, const std::string& meshExt, const std::string& prefix,
               bool compact) {
                // Comes first, so a missing root or a wrong mesh option raises before the export
                // tree is built or any warning is given.
                const telmur_export::ExportSettings settings =
                    mech.settings(meshExt, prefix, compact);
                // The export tree is the plain tree, or a separate one when the mechanism has
                // loops, so its link indices need not match those held by Link and Joint.
                const telmur_export::JointTree& tree = mech.handle.analysis->exportTree();
                // Collects what concerns the export as a whole: losses noted while building the
                // tree, a missing hierarchy, and whatever the choice of file names adds. These go
                // out before the first file is written.
                std::vector<std::string> warnings = telmur_export::describeAll(tree.lost);
                if (tree.trees.empty())
                    warnings.push_back("the mechanism has no hierarchy: no URDF is written");
                const std::vector<std::string> names = telmur_export::urdfFileNames(tree, warnings);
                warn(exportWarning, "urdf", warnings);
                std::vector<std::pair<std::string, std::string>> files;
                // The position of a name is also the number of the tree to write, so names and
                // trees must stay in the same order.
                for (std::size_t i = 0; i < names.size(); ++i) {
                    std::ostringstream out;
                    std::vector<std::string> fileWarnings;
                    telmur_export::writeUrdf(out, tree, static_cast<int>(i), settings,
                                             fileWarnings);
                    // Labelled with the file's name instead of 'urdf', so the user can see which
                    // hierarchy a warning is about.
                    warn(exportWarning, names[i], fileWarnings);
                    files.emplace_back(names[i], out.str());
                }
                // Made only after all texts are complete: if a writer throws, or a warning is
                // turned into an exception, the caller gets no partial result.
                py::dict result;
                for (const auto& [name, textOut] : files)
                    result[py::str(name)] = py::str(textOut);
                return result;
            },
            py::arg("mesh_ext") = "", py::arg("mesh_prefix") = "", py::arg("compact") = false);
    // The single-file exports: the same text as telmur-import's --sdf, --mjcf, --svg, --html.
    auto writeOne = [](const char* format) {
        // Captures just the pointer, so format must outlive the module's functions; the string
        // literals passed below do.
        return [format](const Mechanism& mech, const std::string& meshExt,
                        const std::string& prefix, bool compact, const std::string& folder) {
            const telmur_export::ExportSettings settings = mech.settings(meshExt, prefix, compact);
            const telmur_export::JointTree& tree = mech.handle.analysis->exportTree();
            std::vector<std::string> warnings = telmur_export::describeAll(tree.lost);
            std::ostringstream out;
            const std::string name = format;
            // The last branch takes every name other than these three, so a new format needs its
            // own test before it. Only that HTML branch reads folder and the loop view, and its
            // mesh reading adds to the same warnings as the writer.
            if (name == "sdf")
                telmur_export::writeSdf(out, tree, settings, warnings);
            else if (name == "mjcf")
                telmur_export::writeMjcf(out, tree, settings, warnings);
            else if (name == "svg")
                telmur_export::writeSvg(out, tree, settings, warnings);
            else
                telmur_export::writeHtml(
                    out, tree, settings,
                    telmur_export::readMeshFiles(tree, settings, folder, warnings), warnings,
                    &telmur_import::loopAnalysis(mech.analysis()).view);
            // Given once the text is complete. Under a filter that makes warnings errors, the
            // exception replaces the returned text.
            warn(exportWarning, name, warnings);
            return out.str();
        };
    };
    // pybind11 copies the method name, so the temporary string built here is enough.
    for (const char* format : {"sdf", "mjcf", "svg"})
        mechanism.def(("to_" + std::string(format)).c_str(), writeOne(format),
                      py::arg("mesh_ext") = "", py::arg("mesh_prefix") = "",
                      py::arg("compact") = false, py::arg("folder") = "");
    // Unlike the three formats above, folder defaults to the current directory, because this
    // format does read files from it.
    mechanism.def("to_html", writeOne("html"), py::arg("mesh_ext") = "",
                  py::arg("mesh_prefix") = "", py::arg("compact") = false, py::arg("folder") = ".",
                  "the 3D page; STL files are looked for in folder, where the page is to go");
    py::class_<Document>(m, "Document", "A loaded document.")
        .def_property_readonly(
            "file",
            [](const Document& d) {
                // File names are bytes: decoded as os.fsdecode does.
                return py::reinterpret_steal<py::str>(PyUnicode_DecodeFSDefaultAndSize(
                    d.state->file.data(), static_cast<Py_ssize_t>(d.state->file.size())));
            })
        .def_property_readonly("closed", [](const Document& d) { return !d.state->isOpen(); })
        .def_property_readonly("load_ok",
                               [](const Document& d) { return d.open().loadResult.isOK(); })
        .def_property_readonly("is_document",
                               [](const Document& d) { return d.open().document != nullptr; })
        .def_property_readonly(
            "ok", [](const Document& d) { return !telmur_import::hasErrors(d.open().diagnostics); },
            "no diagnostic of severity 3 or more")
        .def_property_readonly(
            "diagnostics", [](const Document& d) { return diagnosticsOf(d.open().diagnostics); })
        .def(
            "json",
            [](const Document& d, bool compact) {
                // Streamed into a buffer of the size the load measured, never held as nodes: for
                // ASCII text the str's own characters, else a buffer decoded into the str.
                const DocumentState& state = d.open();
                // Tested before memory is reserved for a text that may be very large.
                if (state.jsonOverLimit)
                    throw std::length_error("the JSON of '" + state.file +
                                            "' would pass telmur-import's output limit");
                // Slot 0 holds the indented size and slot 1 the compact one, as load() measured
                // them. A compact text of 100 bytes makes size 101.
                const std::size_t size = state.jsonSize[compact ? 1 : 0] + 1; // and the '\n'
                std::string buffer;
                PyObject* text = nullptr;
                char* target = nullptr;
                if (state.jsonAscii) {
                    // A maximum character of 127 gives a str with one byte per character and a
                    // closing zero, so size + 1 bytes can be written. Filling it in place is
                    // allowed only because no other code has seen the object yet.
                    text = PyUnicode_New(static_cast<Py_ssize_t>(size), 127);
                    if (!text)
                        throw py::error_already_set();
                    target = static_cast<char*>(PyUnicode_DATA(text));
                } else {
                    // Holds UTF-8 bytes, whose number differs from the number of characters, so
                    // they cannot go straight into a str.
                    buffer.assign(size + 1, '\0');
                    target = buffer.data();
                }
                // Owns the new str from here on, so each exception below releases it. On the
                // buffer path it holds null and does nothing.
                const py::object owner = py::reinterpret_steal<py::object>(text);
                // fmemopen keeps the last byte for a zero after the text: both have one more.
                std::FILE* out = ::fmemopen(target, size + 1, "w");
                if (!out)
                    throw std::bad_alloc();
                // The stream must be closed before the exception leaves this block: closing
                // flushes into target, which is freed when the function unwinds.
                try {
                    state.writeJson(out, !compact);
                } catch (...) {
                    std::fclose(out);
                    throw;
                }
                // Pushes the bytes still held by stdio into target; the position then gives the
                // length of the text and has to be read before the stream is closed.
                std::fflush(out);
                const long written = std::ftell(out);
                std::fclose(out);
                // An exact match is needed: a shorter text would leave uninitialised characters at
                // the end of the str, and a longer one does not fit.
                if (written != static_cast<long>(size))
                    throw std::runtime_error("the JSON of '" + state.file +
                                             "' is not the size it had when loaded");
                // Borrowing adds a reference for the result, and owner drops its own on return, so
                // the caller ends up with exactly one.
                if (text)
                    return py::reinterpret_borrow<py::str>(owner);
                // Decodes size bytes, without the extra zero at the end. Bytes that are not valid
                // UTF-8 raise an exception and are not replaced.
                text = PyUnicode_DecodeUTF8(buffer.data(), static_cast<Py_ssize_t>(size), "strict");
                if (!text)
                    throw py::error_already_set();
                return py::reinterpret_steal<py::str>(text);
            },
            py::arg("compact") = false)
        .def(
            "mechanism",
            [](const Document& d, const std::optional<std::string>& view,
               const std::vector<std::string>& prefer, const std::vector<std::string>& defer,
               bool reverse) {
                // Called for its check alone, as the shortcut below would otherwise hand out a
                // handle to a closed document.
                d.open();
                // With no argument given, the analysis made by load() is shared and nothing is
                // computed again. Any view, even an empty one, or any reordering leads to a new
                // analysis: mechanism(prefer=['A']) runs one on each call.
                if (!view && prefer.empty() && defer.empty() && !reverse)
                    return Mechanism{{d.state, d.state->defaultAnalysis}};
                return Mechanism{{d.state, analyse(d.state, view.value_or(""),
                                                   reorderingsOf(prefer, defer, reverse))}};
            },
            py::arg("view") = py::none(), py::arg("prefer") = std::vector<std::string>{},
            py::arg("defer") = std::vector<std::string>{}, py::arg("reverse") = false)
        .def("close", [](const Document& d) { d.state->close("it was closed"); })
        .def("__enter__", [](const Document& d) { return d; })
        .def("__exit__",
             [](const Document& d, const py::args&) { d.state->close("it was closed"); })
        .def("__repr__", [](const Document& d) {
            // Uses the state without the check, so a closed document can still be printed.
            return "<telmur.Document '" + d.state->file + "'" +
                   (d.state->isOpen() ? std::string() : " closed") + ">";
        });

    // Loading closes the document loaded before, if it is still open; its handles then raise
    // ClosedError.
    m.def(
        "load", [](const std::string& file) { return Document{load(file)}; }, py::arg("path"));
}
