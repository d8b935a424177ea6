// The template tree a server answers to command 55 (a configuration text) read into the
// report template model as the template dialogs read it: the variables and graphs come in
// position order without gaps, renumbering gives every graph a place 0..n-1 in the list, a
// graph replaced or deleted keeps the others, and the tree's text reads back to the same lists.
#include <cstdint>
#include <string>

#include "common/cfg.h"
#include "fuzz.h"
#include "logdata/report_sheet_model.h"

namespace {

size_t fuzz_sheet_graph_entries(const cfg_node_t *tree, const cfg_node_t *node)
{
    size_t n = 0;
    cfg_iter_t iter;
    if (cfg_node_children_begin(tree, cfg_find_node(tree, node, "graph"), &iter))
        while (cfg_iter_next_item(&iter) != nullptr) ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    cfg_node_t tree;
    cfg_init(&tree);
    if (cfg_parse_text(&tree, text.c_str()) == 0) {
        cfg_node_t *node = SheetNode(&tree);
        const std::vector<sheet_var_t> vars = SheetVars(&tree, node);
        for (size_t i = 0; i < vars.size(); ++i) FUZZ_CHECK(vars[i].pos == static_cast<int>(i));
        for (const sheet_graph_t &g : SheetGraphs(&tree, node))
            for (size_t i = 0; i < g.vars.size(); ++i) FUZZ_CHECK(g.vars[i].pos == static_cast<int>(i));
        if (node != nullptr) {
            (void)SheetRangeText(cfg_get_int(&tree, node, "time_span", 13), cfg_get_uint(&tree, node, "time_from", 0),
                                 cfg_get_uint(&tree, node, "time_to", 0));
            (void)SheetNameValid(QString::fromUtf8(cfg_get_string(&tree, node, "name", "")));
            SheetRenumberGraphs(&tree, node);
            const size_t entries = fuzz_sheet_graph_entries(&tree, node);
            FUZZ_CHECK(SheetGraphs(&tree, node).size() == entries);
            SheetReplaceGraph(&tree, node, -1, {{"s/v", 2, 0}});
            FUZZ_CHECK(SheetGraphs(&tree, node).size() == entries + 1);
            FUZZ_CHECK(SheetGraphs(&tree, node).back().vars.size() == 1);
            FUZZ_CHECK(SheetDeleteGraph(&tree, node, 0));
            FUZZ_CHECK(SheetGraphs(&tree, node).size() == entries);
            SheetSetVars(&tree, node, vars);
            FUZZ_CHECK(SheetVars(&tree, node) == vars);
        }
        const std::string again = SheetText(&tree);
        cfg_node_t back;
        cfg_init(&back);
        FUZZ_CHECK(cfg_parse_text(&back, again.c_str()) == 0);
        FUZZ_CHECK(SheetVars(&back, SheetNode(&back)) == SheetVars(&tree, SheetNode(&tree)));
        FUZZ_CHECK(SheetGraphs(&back, SheetNode(&back)).size() == SheetGraphs(&tree, SheetNode(&tree)).size());
        cfg_destroy(&back);
    }
    cfg_destroy(&tree);
    return 0;
}
