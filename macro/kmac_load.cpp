// Statements of a macro file: the decision between statement and command
// line, the compiler of one statement line, the loader, the linker that
// checks the program layout and binds calls, and the block checker that
// writes the jump links the executor follows.
#include "cmdproc/msg_ids.h"
#include "macro/kmac.h"

#include "platform/lumsys/lumsys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kmac {

// Changes only after a load has passed every check, so a failed load leaves the path of the
// earlier macro in place.
std::string kmac_loaded_path;
int kmac_refused_line_number = 0;  // the line of the statement the last load refused for a NUL byte

namespace {

// Lets a check record its error and leave in one expression. In the functions that return int, the
// false becomes 0, their failure value.
bool fail(int error) {
    kmac_error = error;
    return false;
}

// The cast is needed because isalnum is undefined for negative char values. The limit of 128 keeps
// the answer the same in every locale: bytes outside ASCII are no word characters.
bool is_word_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 128 && (std::isalnum(u) || c == '_');
}

// These four kinds each need a KW_END of their own. The branch kinds (elseif, else, case, default)
// live inside such a block and are not openers.
bool is_opener(const KmacStatement* s) {
    return s->kind == KW_IF || s->kind == KW_WHILE || s->kind == KW_FOR || s->kind == KW_SWITCH;
}

void insert_after(KmacStatement* at, KmacStatement* s) {
    s->previous = at;
    s->next = at->next;
    if (at->next) at->next->previous = s;
    at->next = s;
}

// Joins the neighbours but frees nothing and knows no list head, so a caller must not pass the
// first statement of a program. An implicit end meets this, since it always follows its header and
// body.
void unlink_statement(KmacStatement* s) {
    if (s->previous) s->previous->next = s->next;
    if (s->next) s->next->previous = s->previous;
    s->previous = s->next = nullptr;
}

// Cuts the token list after `last`; returns the rest.
KmacToken* cut_after(KmacToken* last) {
    KmacToken* rest = last->next;
    last->next = nullptr;
    if (rest) rest->previous = nullptr;
    return rest;
}

// A one-line statement: the nodes after the header become a statement of
// their own, followed by an implicit "end".
bool split_one_line(KmacStatement* st, KmacToken* header_end) {
    KmacToken* rest = cut_after(header_end);
    if (!rest) return true;
    // This kind is provisional. The body is left with compiled unset, so the loader passes it to
    // kmac_compile_statement, which strips a leading keyword and sets the kind again.
    int kind;
    if (rest->kind == KT_KEYWORD) kind = rest->index;
    else if (rest->kind == KT_CALL) kind = KW_CALL;
    else if (kmac_is_assignment(rest) && rest->done) kind = KS_ASSIGNMENT;
    else {
        kmac_free_tree(rest);
        return fail(msg::kmac::not_a_statement);
    }
    auto* body = new KmacStatement;
    body->kind = kind;
    body->expression = rest;
    // The end has nothing to parse and is marked compiled at once. The implicit_end mark lets a
    // following elseif or else line remove it and continue the block.
    auto* end = new KmacStatement;
    end->kind = KW_END;
    end->implicit_end = 1;
    end->compiled = 1;
    // Inserting directly behind the header makes nested one-line forms close in the right order.
    // An if whose body is another if with an assignment becomes: if, if, assignment, end, end.
    insert_after(st, body);
    insert_after(body, end);
    return true;
}

int count_nodes(const KmacToken* t) {
    int n = 0;
    for (; t; t = t->next) ++n;
    return n;
}

}  // namespace

// Only the leading word characters of the first word are looked up, so a keyword written tight
// against a bracket is still found. Without a keyword, the character after the first name decides:
// "x = 1" and "a -b" are statements, "a b" is a command line.
int kmac_is_statement_line(const char* line, const char* first_word) {
    std::size_t n = 0;
    while (first_word[n] && is_word_char(first_word[n])) ++n;
    if (n > 0 && kmac_keyword_number(first_word, n)) return 1;
    if (n == 0) return 0;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    while (*p && is_word_char(*p)) ++p;
    while (*p == ' ' || *p == '\t') ++p;
    // The test of *p comes first because strchr also finds the terminating NUL, which would turn a
    // line of one bare name into a statement.
    return *p && std::strchr("[=+-*/(", *p) ? 1 : 0;
}

// Expects the token list in st->expression and st already linked behind its predecessor, because
// elseif and else look at st->previous. Returns 1, or 0 with kmac_error set. One call may insert a
// body and an end after st; the caller must compile that body too.
int kmac_compile_statement(KmacStatement* st) {
    kmac_error = 0;
    KmacToken* list = st->expression;
    // While the list is taken apart it belongs to this function alone. If grouping fails, the tree
    // is freed here, and a later kmac_free_statement finds null instead of freeing it again.
    st->expression = nullptr;
    st->compiled = 1;
    int keyword = 0;
    if (list && list->kind == KT_KEYWORD) {
        keyword = list->index;
        KmacToken* rest = list->next;
        list->next = nullptr;
        kmac_free_token(list);
        list = rest;
        if (list) list->previous = nullptr;
    }
    if (list && !kmac_group_brackets(&list)) {
        kmac_free_tree(list);
        return 0;
    }
    st->expression = list;  // from here on the statement owns the nodes
    // Counts only the top-level nodes, not the arguments hanging below a call. The checks for n ==
    // 1 therefore ask whether exactly one item follows the keyword.
    int n = count_nodes(list);
    switch (keyword) {
    case KW_IF:
    case KW_ELSEIF:
    case KW_WHILE:
    case KW_FOR: {
        st->kind = keyword;
        if (!list) return fail(msg::kmac::condition_missing);
        if (!list->done) return fail(msg::kmac::condition_incomplete);
        // Marks the last node of the header; whatever follows becomes the one-line body. For
        // KW_FOR the header is a value, optionally a comma and a name, and after these optionally
        // a comma and a step. With all three present, header_end is the fifth node and the body
        // starts at the sixth.
        KmacToken* header_end = list;
        if (keyword == KW_FOR && header_end->next && header_end->next->kind == KT_COMMA) {
            KmacToken* name = header_end->next->next;
            if (!name || name->kind != KT_NAME || !name->done) return fail(msg::kmac::for_variable_missing);
            header_end = name;
            if (name->next && name->next->kind == KT_COMMA) {
                KmacToken* step = name->next->next;
                if (!step || !step->done) return fail(msg::kmac::for_step_missing);
                header_end = step;
            }
        }
        // The line before was a one-line form that closed itself. Its end is removed so that this
        // branch joins the same block; if this line has a body too, split_one_line adds a new end.
        // After nested one-line forms only the outermost end goes, so the branch belongs to the
        // outer block.
        if (keyword == KW_ELSEIF && st->previous && st->previous->implicit_end) {
            KmacStatement* end = st->previous;
            unlink_statement(end);
            kmac_free_statement(end);
        }
        return split_one_line(st, header_end) ? 1 : 0;
    }
    case KW_ELSE:
        st->kind = keyword;
        kmac_free_tree(st->expression);  // the rest of the line is ignored
        // Must be cleared, or the tree just freed would be freed again with the statement.
        st->expression = nullptr;
        // Unlike elseif, an else line never gets an implicit end of its own, so a block continued
        // this way needs a written end.
        if (st->previous && st->previous->implicit_end) {
            KmacStatement* end = st->previous;
            unlink_statement(end);
            kmac_free_statement(end);
        }
        return 1;
    case KW_STOP:
    case KW_BREAK:
    case KW_END:
    case KW_CONTINUE:
    case KW_DEFAULT:
    case KW_MAIN:
    case KW_FINISH:
    case KW_RETURN: st->kind = keyword; return n == 0 ? 1 : fail(msg::kmac::nothing_after_keyword);
    case KW_GOTO:
    case KW_LABEL:
        st->kind = keyword;
        if (n == 0) return fail(msg::kmac::label_missing);
        if (list->kind != KT_NAME) return fail(msg::kmac::label_not_a_name);
        return n == 1 ? 1 : fail(msg::kmac::one_label_only);
    case KW_SWITCH:
    case KW_CASE:
        st->kind = keyword;
        if (n == 0) return fail(msg::kmac::switch_value_missing);
        if (!list->done) return fail(msg::kmac::switch_value_incomplete);
        return n == 1 ? 1 : fail(msg::kmac::one_switch_value_only);
    case KW_CALL:
        st->kind = keyword;
        if (n == 0) return fail(msg::kmac::call_missing);
        if (list->kind != KT_CALL || !list->done) return fail(msg::kmac::call_not_a_call);
        return n == 1 ? 1 : fail(msg::kmac::one_call_only);
    case KW_PROC:
        st->kind = keyword;
        if (n == 0) return fail(msg::kmac::proc_name_missing);
        if (list->kind != KT_CALL || !list->done) return fail(msg::kmac::proc_not_a_call);
        if (n != 1) return fail(msg::kmac::one_proc_only);
        // Parameters must be bare names: an argument with anything below it, such as an index, is
        // refused. The check after the loop also refuses an empty list, so a proc has at least one
        // parameter.
        for (KmacToken* a = list->right; a; a = a->next)
            if (a->kind != KT_NAME || a->right) return fail(msg::kmac::proc_parameter_not_a_name);
        if (!list->right) return fail(msg::kmac::proc_parameter_not_a_name);
        return 1;
    default: break;
    }
    // Without a keyword only two forms remain, told apart by the first node. Here the single node
    // may have nothing behind it.
    if (list && kmac_is_assignment(list) && list->done) {
        st->kind = KS_ASSIGNMENT;
        return n == 1 ? 1 : fail(msg::kmac::nothing_after_assignment);
    }
    if (list && list->kind == KT_CALL && list->done) {
        st->kind = KW_CALL;
        return n == 1 ? 1 : fail(msg::kmac::nothing_after_call);
    }
    return fail(msg::kmac::neither_assignment_nor_call);
}

// Two layouts are accepted. Either main comes first, runs to its finish and is followed by nothing
// but procs with a finish each, or the file is plain and holds no proc, return or finish. Must run
// after all lines are compiled, as it relies on the final kinds.
int kmac_link_program(KmacStatement* first) {
    kmac_error = 0;
    std::vector<KmacStatement*> procs;
    if (first && first->kind == KW_MAIN) {
        KmacStatement* s = first->next;
        while (s && s->kind != KW_FINISH) s = s->next;
        if (!s) return fail(msg::kmac::main_without_finish);
        for (s = s->next; s;) {
            if (s->kind != KW_PROC) return fail(msg::kmac::only_procs_after_main);
            KmacStatement* proc = s;
            // Every return and the closing finish of a proc get a pointer to that proc. The finish
            // of main keeps none.
            KmacStatement* t = proc->next;
            for (; t && t->kind != KW_FINISH; t = t->next)
                if (t->kind == KW_RETURN) t->proc = proc;
            if (!t) return fail(msg::kmac::proc_without_finish);
            t->proc = proc;
            procs.push_back(proc);
            s = t->next;
        }
    } else {
        for (KmacStatement* s = first; s; s = s->next) {
            if (s->kind == KW_PROC) return fail(msg::kmac::proc_outside_main);
            if (s->kind == KW_RETURN) return fail(msg::kmac::return_outside_proc);
            if (s->kind == KW_FINISH) return fail(msg::kmac::finish_outside_main);
        }
    }
    for (KmacStatement* s = first; s; s = s->next) {
        if (s->kind != KW_CALL || !s->expression) continue;
        KmacToken* call = s->expression;
        // Procs are searched before the builtins, so a proc hides a builtin of the same name, and
        // the first of several equal procs wins. A proc call changes its kind; a builtin call
        // keeps KW_CALL and stores its table row in the call node.
        KmacStatement* target = nullptr;
        for (KmacStatement* p : procs)
            if (p->expression && p->expression->name == call->name) {
                target = p;
                break;
            }
        if (target) {
            s->proc = target;
            s->kind = KS_PROC_CALL;
            continue;
        }
        int row = kmac_find_builtin(call->name.c_str());
        if (row < 0) return fail(msg::kmac::no_such_function);
        call->index = row;
    }
    return 1;
}

// Covers one body, from first up to but not including the next KW_FINISH, so the loader calls it
// once for main and once for each proc. It expects fresh statements, because the matched marks
// from a former run would hide blocks.
int kmac_check_blocks(KmacStatement* first) {
    kmac_error = 0;
    std::vector<KmacStatement*> v;
    for (KmacStatement* s = first; s && s->kind != KW_FINISH; s = s->next) v.push_back(s);
    const std::size_t count = v.size();

    // Each pass takes the first open end and the nearest open opener before it, so inner blocks
    // are paired before outer ones. With if, while, x, end, end at 0 to 4, the first pass pairs 1
    // with 3 and the second 0 with 4.
    for (;;) {
        std::size_t e = 0;
        while (e < count && !(v[e]->kind == KW_END && !v[e]->matched)) ++e;
        if (e == count) break;
        // The search stops with o one past the opener, which lets 0 mean that none was found
        // without an unsigned index running below zero.
        std::size_t o = e;
        while (o > 0 && !(is_opener(v[o - 1]) && !v[o - 1]->matched)) --o;
        if (o == 0) return fail(msg::kmac::end_without_block);
        --o;
        KmacStatement* opener = v[o];
        KmacStatement* end = v[e];
        if (o + 1 == e) return fail(msg::kmac::block_empty);
        opener->block_end = end;
        if (opener->kind == KW_WHILE || opener->kind == KW_FOR) {
            // The header jumps to the end when the loop is over, and the last statement of the
            // body jumps back to the header. If that last statement is a goto, break or continue,
            // the steps further down replace the link with its own target, so they must come after
            // the pairing.
            opener->jump = end;
            v[e - 1]->jump = opener;
        } else if (opener->kind == KW_IF) {
            // Each condition links to the next branch, and the last statement of each branch
            // before another one links to the end. For if, x, elseif, y, else, z, end at 0 to 6: 0
            // jumps to 2, 2 to 4, and both 1 and 3 to 6.
            KmacStatement* link = opener;
            std::size_t link_at = o;
            for (std::size_t k = o + 1; k < e; ++k) {
                KmacStatement* s = v[k];
                // Branches of inner blocks were matched in earlier passes and are skipped here,
                // which is why the innermost block has to go first.
                if (s->matched || (s->kind != KW_ELSEIF && s->kind != KW_ELSE)) continue;
                if (k == link_at + 1) return fail(msg::kmac::if_branch_empty);
                link->jump = s;
                v[k - 1]->jump = end;
                s->matched = 1;
                link = s;
                link_at = k;
                // An else closes the chain and gets no link to a further branch.
                if (s->kind == KW_ELSE) break;
            }
            if (link->kind != KW_ELSE) link->jump = end;
        } else {  // switch
            // Each case links to the next one for a value that does not fit. For switch, case,
            // case, x, default, y, end at 0 to 6: 0 jumps to 1, 1 to 2, 2 to 4, and 3 to 6.
            KmacStatement* link = opener;
            for (std::size_t k = o + 1; k < e; ++k) {
                KmacStatement* s = v[k];
                if (s->matched || (s->kind != KW_CASE && s->kind != KW_DEFAULT)) continue;
                link->jump = s;
                KmacStatement* before = v[k - 1];
                // A body never runs on into the next case. A case directly after another keeps its
                // link to it, so both share one body, and the link of the switch itself must not
                // be overwritten.
                if (before != opener && before->kind != KW_CASE) before->jump = end;
                s->matched = 1;
                link = s;
                if (s->kind == KW_DEFAULT) break;
            }
            if (link->kind != KW_DEFAULT) link->jump = end;
        }
        opener->matched = 1;
        end->matched = 1;
    }
    // Every end has its opener by now, so an opener still unmatched has no end.
    for (KmacStatement* s : v)
        if (is_opener(s) && !s->matched) return fail(msg::kmac::block_without_end);
    // A branch that no if or switch has claimed stands outside such a block.
    for (KmacStatement* s : v)
        if (!s->matched && (s->kind == KW_ELSEIF || s->kind == KW_ELSE || s->kind == KW_CASE || s->kind == KW_DEFAULT))
            return fail(msg::kmac::branch_outside_block);

    // Gotos jump to the first label of their name; several gotos may share it.
    for (KmacStatement* g : v) {
        if (g->kind != KW_GOTO || !g->expression) continue;
        for (std::size_t k = 0; k < count; ++k) {
            KmacStatement* l = v[k];
            if (l->kind != KW_LABEL || !l->expression || l->expression->name != g->expression->name) continue;
            // Walks from the label to the end of the body. An end with no opener after the label
            // closes a block that began before it, so the label lies inside: in while, label, x,
            // end the depth falls to -1. A goto may leave a block but not enter one.
            int depth = 0;
            for (std::size_t j = k + 1; j < count; ++j) {
                if (is_opener(v[j])) ++depth;
                else if (v[j]->kind == KW_END && --depth < 0) return fail(msg::kmac::label_inside_block);
            }
            g->jump = l;
            l->matched = 1;
            break;
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        KmacStatement* s = v[i];
        if (s->kind != KW_BREAK && s->kind != KW_CONTINUE) continue;
        // Going backwards, each end opens a finished block whose opener must be skipped. An opener
        // met at depth 0 encloses the statement. An if is passed over; a switch holds a break but
        // not a continue.
        int depth = 0;
        KmacStatement* loop = nullptr;
        for (std::size_t k = i; k-- > 0;) {
            KmacStatement* p = v[k];
            if (p->kind == KW_END) {
                ++depth;
            } else if (is_opener(p)) {
                if (depth > 0) {
                    --depth;
                    continue;
                }
                if (p->kind == KW_IF) continue;
                if (p->kind == KW_SWITCH && s->kind == KW_CONTINUE) continue;
                loop = p;
                break;
            }
        }
        if (!loop) return fail(msg::kmac::break_outside_loop);
        if (s->kind == KW_CONTINUE) {
            s->jump = loop;
        } else {
            // Relies on block_end from the pairing above. For a KW_FOR the statement also records
            // which loop it leaves.
            s->jump = loop->block_end;
            if (loop->kind == KW_FOR) s->loop = loop;
        }
    }
    return 1;
}

// Frees the statement and its tree but leaves its neighbours alone, so a linked statement must be
// unlinked first unless the whole list is going. Null is accepted.
void kmac_free_statement(KmacStatement* statement) {
    if (!statement) return;
    kmac_free_tree(statement->expression);
    delete statement;
}

void kmac_free_program(KmacStatement* first) {
    while (first) {
        KmacStatement* next = first->next;
        kmac_free_statement(first);
        first = next;
    }
}

int kmac_refused_line() { return kmac_refused_line_number; }

// Returns 0 or the error, which is also left in kmac_error. The new program is built completely on
// the side and started only at the end, so a failure does not replace the running one. For an
// error met on a line, line_buffer holds that line.
int kmac_load_file(const char* path, char* line_buffer, int buffer_size) {
    kmac_error = 0;
    kmac_refused_line_number = 0;
    if (line_buffer && buffer_size > 0) line_buffer[0] = 0;
    if (!path || !line_buffer || buffer_size < 2) return kmac_error = msg::kmac::file_cannot_open;
    InputFile state = InputFile::regular;
    std::FILE* f = gfxOpenInputFile(path, "r", &state);
    if (!f) {
        // What stands there goes where the failed line would: "<path> is a folder".
        if (state != InputFile::missing)
            std::snprintf(line_buffer, static_cast<std::size_t>(buffer_size), "%s %s", path,
                          gfxInputFileProblem(state));
        return kmac_error = msg::kmac::file_cannot_open;
    }
    gfxCleanupRead();
    kmac_forget_unused_names();
    KmacStatement* first = nullptr;
    KmacStatement* last = nullptr;
    bool taken = false;
    // Frees all that hangs on first, so a new statement must be linked into the list before
    // anything can fail.
    auto failed = [&](int error) {
        std::fclose(f);
        kmac_free_program(first);
        kmac_error = error;
        return error;
    };
    std::string text;  // the whole line, however long
    int line_number = 0;
    for (;;) {
        int r = gfxReadNextLineWhole(f, text, '*', &line_number);
        // The buffer shows the line in a report (cut to its size).
        std::snprintf(line_buffer, static_cast<std::size_t>(buffer_size), "%s", text.c_str());
        if (r == -1) break;
        if (r == 0) return failed(msg::kmac::line_cannot_read);
        // Lines starting with '!' are skipped only ahead of the first other line; later ones are
        // treated like any line.
        if (!taken && text[0] == '!') continue;
        taken = true;
        // A NUL byte is no character of a line: in a command line the input
        // reader says it when the line is typed; a statement holding one
        // does not load, and the line is shown with its place and the NUL.
        const bool nul = text.find('\0') != std::string::npos;
        char word[33];
        if (std::sscanf(text.c_str(), "%32s", word) != 1) {
            if (!nul) return failed(msg::kmac::line_without_word);
            word[0] = 0;  // nothing before the NUL: a command line
        }
        auto* st = new KmacStatement;
        st->line = line_number;
        st->previous = last;
        if (last) last->next = st;
        else first = st;
        if (kmac_is_statement_line(text.c_str(), word)) {
            // A NUL byte is said with its place, as the input reader says
            // one: the line is shown with the NUL, and its number noted for
            // the report.
            if (nul) {
                std::string shown;
                for (char c : text) shown += c ? std::string(1, c) : std::string("\\0");
                std::snprintf(line_buffer, static_cast<std::size_t>(buffer_size), "%s", shown.c_str());
                kmac_refused_line_number = line_number;
                return failed(msg::kmac::line_cannot_read);
            }
            st->expression = kmac_lex(text.c_str());
            // A null list alone is no failure; kmac_error tells the two cases apart.
            if (!st->expression && kmac_error) return failed(kmac_error);
            if (!kmac_compile_statement(st)) return failed(kmac_error);
            // Compiles the bodies that were split off. A body can split again, and because next is
            // read only after it was compiled, the loop reaches those new statements as well.
            for (KmacStatement* s = st->next; s; s = s->next)
                if (!s->compiled && !kmac_compile_statement(s)) return failed(kmac_error);
        } else {
            // The text is kept as read and not checked at load time; only a blank and a newline
            // are added.
            st->kind = KS_COMMAND;
            st->compiled = 1;
            st->command_text = text;
            st->command_text += " \n";
        }
        // An elseif or else may just have freed the statement last pointed to, so last is set anew
        // from st. It then moves past the inserted statements, which take the same line number,
        // and the next line is appended behind them.
        last = st;
        while (last->next) {
            last = last->next;
            last->line = line_number;
        }
    }
    std::fclose(f);
    bool ok = kmac_link_program(first) != 0;
    if (ok && first && first->kind == KW_MAIN) {
        KmacStatement* s = first;
        // Linking has proved that main and every proc has its finish, so each round checks one
        // body and then steps over its finish to the next.
        while (ok && s) {
            ok = kmac_check_blocks(s) != 0;
            while (s && s->kind != KW_FINISH) s = s->next;
            if (s) s = s->next;  // the next proc
        }
    } else if (ok) {
        ok = kmac_check_blocks(first) != 0;
    }
    if (!ok) {
        int error = kmac_error;
        kmac_free_program(first);
        return kmac_error = error;
    }
    // Only a file that loaded names the place of the running macro: after a
    // failure the macro that was running goes on, and its lines are its own.
    kmac_loaded_path = path;
    // The statements are handed over here and not freed by the loader afterwards. A file without
    // statements hands over null.
    kmac_start_program(first);
    return 0;
}

// The result points into a static buffer and holds until the next call. Null means no path, no
// file, an empty file or a first line without '!'.
const char* kmac_read_title(const char* path) {
    static char title[256];
    if (!path) return nullptr;
    std::FILE* f = gfxOpenInputFile(path, "r");
    if (!f) return nullptr;
    bool got = std::fgets(title, sizeof title, f) != nullptr;
    std::fclose(f);
    if (!got || title[0] != '!') return nullptr;
    gfxSubEnvs(title, sizeof title, 0);
    // Trimming stops at the '!' itself, so a line holding nothing else gives an empty title and
    // the returned pointer stays within the text.
    std::size_t n = std::strlen(title);
    while (n > 1 && std::strchr(" \t\r\n", title[n - 1])) title[--n] = 0;
    return title + 1;
}

// Returns 0 or the error. On success the caller owns *out; with a null out the text is only
// checked and the statement is freed at once. Anything that is not an assignment, even a plain
// value, gets the kind KW_CALL.
int kmac_compile_single(const char* text, KmacStatement** out) {
    if (out) *out = nullptr;
    KmacToken* tree = kmac_compile_expression(text);
    if (!tree) return kmac_error ? kmac_error : (kmac_error = msg::kmac::expression_empty);
    if (tree->next || !tree->done) {
        kmac_free_tree(tree);
        return kmac_error = msg::kmac::not_one_expression;
    }
    auto* st = new KmacStatement;
    st->kind = kmac_is_assignment(tree) ? static_cast<int>(KS_ASSIGNMENT) : static_cast<int>(KW_CALL);
    st->expression = tree;
    st->compiled = 1;
    if (out) *out = st;
    else kmac_free_statement(st);
    return 0;
}

}  // namespace kmac
