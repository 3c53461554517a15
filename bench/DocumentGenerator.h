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
};

// Writes the document to out.
void writeDocument(std::ostream& out, const GeneratorOptions& options);
// The document as text.
std::string generateDocument(const GeneratorOptions& options);
// Writes the document to a file; false when the file cannot be written.
bool writeDocumentFile(const std::string& path, const GeneratorOptions& options);

// The parent occurrence of occurrence i (from 1) in the shape.
std::size_t parentOf(std::size_t i, const GeneratorOptions& options);

} // namespace telmur_bench
