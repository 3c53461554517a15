// Synthetic documents of a given size, for benchmarks: one mechanism whose N
// occurrences form a chain or a branching tree joined by revolute and
// translational joints, with markers, transforms, limits, drivers and JT
// external references.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace telmur_bench {

enum class Shape { Chain, Tree };

struct GeneratorOptions {
    std::size_t occurrences = 1000; // mechanism occurrences, the base included
    Shape shape = Shape::Chain;
    std::size_t branching = 3; // children per occurrence in a tree
    // Each occurrence refers to a JT part. A link's JSON repeats the JT paths
    // of its whole subtree, so a long chain with parts writes output that
    // grows with the square of its length; without parts it grows linearly.
    bool jtParts = true;
};

// Writes the document to out.
void writeDocument(std::ostream& out, const GeneratorOptions& options);
// The document as text.
std::string generateDocument(const GeneratorOptions& options);
// Writes the document to a file; false when the file cannot be written.
bool writeDocumentFile(const std::string& path, const GeneratorOptions& options);

// The parent occurrence of occurrence i (from 1) in the shape.
std::size_t parentOf(std::size_t i, const GeneratorOptions& options);

// The elements (start tags) of a document's text.
std::size_t countElements(const std::string& text);
// The elements of the document in a file (0 when it cannot be read).
std::size_t countElementsInFile(const std::string& path);
// The number of occurrences whose document holds about `elements` elements
// (at least 1), with the other options as given.
std::size_t occurrencesForElements(std::size_t elements, const GeneratorOptions& options);

} // namespace telmur_bench
