// Writing a JSON document as text: the rendered texts of the nodes copied
// into a large buffer, with an explicit stack so that depth costs no
// recursion. The layout is RapidJSON's: compact, or indented by two spaces
// per level with ": " after keys and empty containers as {} and [].
#include "JsonModel.h"
#include "JsonOutput.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::detail {

namespace {

void write(const NodeStore& store, Output& out, bool indented) {
    struct Frame {
        Ref next; // 0 when all items are written
        Ref last;
        std::size_t depth;
        bool object;
        bool started;
    };
    std::vector<Frame> open;
    // Nothing is added while the document is written: the chunk table stays.
    char* const* const chunks = store.chunks();
    auto itemAt = [chunks](Ref ref) { return NodeStore::at<const JsonItem>(chunks, ref); };
    auto textAt = [chunks](Ref ref) { return NodeStore::at<const Text>(chunks, ref); };
    const JsonObj& root = store.root();
    out.put('{');
    if (!root.last) {
        out.put('}');
        return;
    }
    open.push_back({itemAt(root.last)->next(), root.last, 0, true, false});
    while (!open.empty() && !out.failed()) {
        Frame& top = open.back();
        if (!top.next) {
            if (indented)
                out.put(kLine, 1 + indentOf(top.depth));
            out.put(top.object ? '}' : ']');
            open.pop_back();
            continue;
        }
        const JsonItem* item = itemAt(top.next);
        top.next = top.next == top.last ? 0 : item->next();
        if (top.started)
            out.put(',');
        top.started = true;
        if (indented)
            out.put(kLine, 1 + indentOf(top.depth + 1));
        if (item->key) {
            const Text* key = textAt(item->key);
            out.put(key->bytes(), key->size);
            if (indented)
                out.put(": ", 2);
            else
                out.put(':');
        }
        switch (item->kind()) {
        case ItemKind::Integer: {
            char digits[kNumberRoom];
            out.put(digits, renderInteger(item->integer, digits));
            break;
        }
        case ItemKind::Text: {
            const Text* text = textAt(item->text);
            out.put(text->bytes(), text->size);
            break;
        }
        case ItemKind::Object:
        case ItemKind::Array: {
            const bool object = item->kind() == ItemKind::Object;
            const JsonContainer* node = NodeStore::at<const JsonContainer>(chunks, item->container);
            if (!node->last) {
                out.put(object ? "{}" : "[]", 2);
                break;
            }
            out.put(object ? '{' : '[');
            // top is not used after this
            open.push_back({itemAt(node->last)->next(), node->last, node->depth, object, false});
            break;
        }
        }
    }
}

} // namespace

} // namespace Halvoran::detail

namespace Halvoran {

bool JsonDocument::fits(bool indented) const {
    const detail::NodeStore& store = impl_->store;
    if (store.refused() || store.streaming())
        return false;
    if (store.limit() && store.size(indented) > store.limit()) {
        store.refuse();
        return false;
    }
    return true;
}

bool JsonDocument::write(std::FILE* out, bool indented) const {
    if (!out || !fits(indented))
        return false;
    detail::FileSink sink(out, detail::Output::kBufferSize);
    detail::Output output(sink);
    detail::write(impl_->store, output, indented);
    return output.finish() && std::fflush(out) == 0;
}

std::string JsonDocument::toString(bool indented) const {
    std::string text;
    if (!fits(indented))
        return text;
    detail::StringSink sink(text, impl_->store.size(indented));
    detail::Output output(sink);
    detail::write(impl_->store, output, indented);
    output.finish();
    return text;
}

} // namespace Halvoran
