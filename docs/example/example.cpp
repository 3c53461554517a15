// The usage guide's example host: loads a document, prints what the load and the object model
// reported, runs the mechanism analysis (on a chosen view when one is given), says why there is
// no root when there is none, and prints each kinematic tree with its joints and JT files.
//
//   telmur-example FILE [VIEW-ID]
//
// Exit status: 0 with a root, 1 when the file cannot be loaded or holds no document, 2 for a
// usage error, 3 when the document has no root.
#include <telmur/TELMUR.h>

#include <Halvoran/HostAPI.h>

#include <cstdio>
#include <string>

namespace {

// 1. Diagnostics: every error of a result, with its line and element where known.
void printDiagnostics(const char* file, const telmur_api::Result& result) {
    for (int i = 0; i < result.NumberOfErrors(); ++i) {
        const telmur_api::Error& error = *result.GetError(i);
        const int severity = static_cast<int>(error.GetSeverity());
        std::printf("%s:", file);
        if (error.GetLine() > 0)
            std::printf("%d:", error.GetLine());
        std::printf(" %s: %s [code %d]", severity >= 3 ? "error" : "warning",
                    error.GetMessage().c_str(), error.GetCode());
        if (error.GetElement().HasText())
            std::printf(" (element %s)", error.GetElement().c_str());
        std::printf("\n");
    }
}

// 2. One link of a tree: its name, how it hangs on its parent, its limits and its JT files.
void printLink(const TELMUR_MechanismLink& link, int depth) {
    std::printf("%*s%s: %s joint", 2 * depth, "", link.getName().c_str(),
                TELMUR_nameOf(link.getJointType()));
    if (const TELMUR_MechanismConstraint* joint = link.getConstraint())
        std::printf(" %s", joint->getID().c_str());
    if (const TELMURWrapper_JointLimits* limits = link.getJointLimits()) {
        std::printf(", %s", TELMUR_nameOf(limits->getDegreeOfFreedom()));
        if (limits->hasLowerLimit() && limits->hasUpperLimit())
            std::printf(" from %g to %g", limits->getLowerLimit(), limits->getUpperLimit());
    }
    TELMUR_ApplicationRefPathVector paths;
    if (link.getComponent())
        link.getComponent()->addJtReferencePaths(paths);
    for (const TELMUR_ApplicationRefPath& path : paths)
        for (int i = 0; i < path.size(); ++i)
            std::printf(", JT %s", path.getLabel(i).c_str());
    std::printf("\n");
}

// 3. Why there is no root, in words.
void printWhyNoRoot(const TELMUR_MechanismAnalysis& analysis) {
    using Status = TELMUR_MechanismAnalysis::Status;
    std::printf("no mechanism root: %s\n", TELMUR_nameOf(analysis.getStatus()));
    if (analysis.getStatus() == Status::SeveralMechanismViews)
        for (const TELMURWrapper_MechanismRevisionView* view : analysis.getViews())
            std::printf("  choose a view: %s\n", view->getID().c_str());
    // Without a tree the root is still there for NoCandidate and NoHierarchy.
    if (const TELMUR_MechanismRoot* root = analysis.getRoot()) {
        for (const TELMUR_MechanismConstraint* constraint : root->getConstraints())
            if (!constraint->isValidSupportedJoint())
                std::printf("  constraint %s: %s\n", constraint->getID().c_str(),
                            TELMUR_nameOf(constraint->getJointSupport()));
        for (const TELMUR_MechanismRoot::Candidate& candidate : root->getCandidates())
            std::printf("  candidate %s: %s\n", candidate.component->getName().c_str(),
                        TELMUR_nameOf(candidate.outcome));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: telmur-example FILE [VIEW-ID]\n");
        return 2;
    }
    const char* file = argv[1];

    // Loading. The data owns what the SDK read; the result says whether the load went well.
    TELMUR_Result loadResult;
    TELMUR_Data data(file, &loadResult.asSDKResult());
    printDiagnostics(file, loadResult.asSDKResult());
    if (!loadResult.isOK() || !data.isDocument()) {
        std::printf("%s: %s\n", file, loadResult.isOK() ? "no document" : "cannot be loaded");
        return 1;
    }

    // The document: the object model, with a collector of its own for what building it found.
    // It points into the data, so it is declared after it and deleted before it.
    TELMUR_Result modelResult;
    TELMUR_Document document(data, &modelResult.asSDKResult());
    printDiagnostics(file, modelResult.asSDKResult());
    std::printf("%s: %d headers, %d top-level elements\n", file, document.getHeaders().size(),
                document.getAttribOwners().size());

    // The analysis: of the document's one mechanism view, or of the view asked for. The
    // callback may reorder the candidates before the trees are built; here it lets the last
    // one found go first. The analysis points into the document and owns its root.
    const TELMUR_MechanismRoot::Callback callback = [](TELMUR_MechanismRoot& root) {
        root.reverseOrderOfHierarchies();
    };
    const TELMUR_MechanismRoot::View* view = nullptr;
    if (argc == 3) {
        view = TELMUR_MechanismAnalysis::findMechanismView(document, ACL_String(argv[2]));
        if (!view) {
            std::printf("%s: no mechanism revision view %s\n", file, argv[2]);
            return 2;
        }
    }
    const TELMUR_MechanismAnalysis analysis = view ? TELMUR_MechanismAnalysis(*view, callback)
                                                   : TELMUR_MechanismAnalysis(document, callback);
    if (analysis.getStatus() != TELMUR_MechanismAnalysis::Status::Built) {
        printWhyNoRoot(analysis);
        return 3;
    }

    // The trees: each hierarchy walked in output order, parents before children.
    const TELMUR_MechanismRoot& root = *analysis.getRoot();
    std::printf("mechanism %s: %d hierarchies\n", root.getName().c_str(),
                root.getHierarchies().size());
    for (const TELMUR_MechanismLink* hierarchy : root.getHierarchies())
        hierarchy->walk(printLink);

    // The whole analysis as JSON, through the host's JSON model.
    Halvoran::JsonDocument json;
    root.writeToJson(json.root());
    std::printf("%zu bytes of JSON\n", json.toString(false).size());
    return 0;
}
