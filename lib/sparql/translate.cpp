// Translation of the syntax tree into the algebra, with the scope rules that the grammar alone does not enforce.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "sparql/translate.hpp"

namespace sparql::detail {
namespace {

// An empty basic graph pattern is the unit of join. translate_group starts each group from it, and
// join drops it, so a group with one element translates to that element alone.
bool is_unit(const PatternPtr& p) {
  const Bgp* bgp = p->as<Bgp>();
  return bgp && bgp->triples.empty();
}

// Join, with the empty pattern as its unit and two basic graph patterns merged into one.
PatternPtr join(PatternPtr a, PatternPtr b) {
  if (is_unit(a)) return b;
  if (is_unit(b)) return a;
  const Bgp* left = a->as<Bgp>();
  const Bgp* right = b->as<Bgp>();
  // Two plain triple blocks become one Bgp with the left triples first. Two blocks of two triples
  // each therefore give one Bgp of four triples rather than a Join.
  if (left && right) {
    Bgp merged = *left;
    merged.triples.insert(merged.triples.end(), right->triples.begin(), right->triples.end());
    return make_pattern(std::move(merged));
  }
  return make_pattern(Join{std::move(a), std::move(b)});
}

// Builds an expression that reads variable v. It is used for GROUP BY keys given as bare variables
// and for the fresh variables that stand in for aggregates.
ExprPtr var_expr(VarId v) {
  auto e = std::make_shared<Expr>();
  e->kind = ExprKind::Var;
  e->var = v;
  return e;
}

// Appends v once, keeping first-seen order. A negative id marks the absence of a variable and is
// skipped.
void add_var(std::vector<VarId>& vars, VarId v) {
  if (v >= 0 && std::find(vars.begin(), vars.end(), v) == vars.end()) vars.push_back(v);
}

void node_vars(const Node& n, std::vector<VarId>& out) { add_var(out, n.var); }

// Holds the query syntax by reference, and fresh_var appends to its variable names. The names
// therefore have to be copied out only after translation is done.
class Translator {
 public:
  explicit Translator(QuerySyntax& q) : q_(q) {}

  std::expected<Query, Error> run() {
    try {
      Query out;
      out.form = q_.form;
      out.has_dataset = q_.has_dataset;
      for (const auto& t : q_.construct_template) out.construct_template.push_back(TriplePattern{t.s, t.p, t.o});
      out.describe = q_.describe;
      out.describe_all = q_.describe_all;
      out.base_iri = q_.base_iri;
      out.pattern = translate_select(q_.select, &out.projection);
      // This is copied after the pattern is translated, because translation appends the fresh
      // variables it creates and their names must be included.
      out.var_names = q_.var_names;
      return out;
    } catch (const Error& e) {
      return std::unexpected(e);
    }
  }

 private:
  [[noreturn]] void fail(std::string msg) { throw Error{std::move(msg)}; }

  const std::string& name(VarId v) const { return q_.var_names[v]; }
  // A leading space marks a variable as hidden, and fresh_var names every variable it makes this
  // way, so SELECT * leaves those variables out.
  bool hidden(VarId v) const { return name(v).starts_with(' '); }

  // Names the new variable after its own index. For example, with 7 names so far it adds " t7" and
  // returns 7.
  VarId fresh_var() {
    q_.var_names.push_back(fmt::format(" t{}", q_.var_names.size()));
    return static_cast<VarId>(q_.var_names.size() - 1);
  }

  // ---- scope -------------------------------------------------------------------------------------------------

  void scope_of(const GroupPattern& g, std::vector<VarId>& out) {
    for (const auto& e : g.elems) scope_of(e, out);
  }

  void scope_of(const GroupElem& e, std::vector<VarId>& out) {
    using K = GroupElem::Kind;
    switch (e.kind) {
      case K::Triples:
        for (const auto& t : e.triples) {
          node_vars(t.s, out);
          node_vars(t.p, out);
          node_vars(t.o, out);
        }
        break;
      // FILTER and MINUS bind nothing, so their variables never come into scope from here.
      case K::Filter:
      case K::Minus:
        break;
      case K::Bind:
        add_var(out, e.var);
        break;
      case K::Values:
        for (VarId v : e.table->vars) add_var(out, v);
        break;
      // A subquery contributes only the variables it projects.
      case K::SubSelect:
        for (VarId v : projected_of(*e.select)) add_var(out, v);
        break;
      // GRAPH and SERVICE first add the variable naming the graph or service, then fall through to
      // add their inner groups' variables like the other nested kinds.
      case K::Graph:
      case K::Service:
        node_vars(e.graph, out);
        [[fallthrough]];
      case K::Optional:
      case K::Union:
      case K::Group:
        for (const auto& g : e.groups) scope_of(*g, out);
        break;
    }
  }

  // For SELECT *, returns the visible in-scope variables of WHERE plus those of a trailing VALUES
  // block. Otherwise returns the variables named by the items, in order, each once.
  std::vector<VarId> projected_of(const SelectSyntax& s) {
    std::vector<VarId> out;
    if (s.star) {
      std::vector<VarId> all;
      scope_of(*s.where, all);
      for (VarId v : all)
        if (!hidden(v)) out.push_back(v);
      if (s.values)
        for (VarId v : s.values->vars) add_var(out, v);
    } else {
      for (const auto& item : s.items) add_var(out, item.var);
    }
    return out;
  }

  // ---- expressions -------------------------------------------------------------------------------------------

  using Aggregates = std::vector<std::pair<VarId, Aggregate>>;

  // An aggregate call becomes a read of a fresh variable, and the aggregate goes to `aggregates`, for the group
  // that will bind that variable; null `aggregates`: no aggregate is allowed here.
  ExprPtr translate_expr(const ExprSyntaxPtr& e, Aggregates* aggregates) {
    if (!e) return nullptr;
    if (e->aggregate) {
      if (!aggregates) fail("aggregate used outside SELECT, HAVING or ORDER BY");
      const AggregateSyntax& syntax = *e->aggregate;
      // The argument gets no aggregate list, so an aggregate nested inside another aggregate
      // fails.
      Aggregate agg{syntax.kind, syntax.distinct, translate_expr(syntax.arg, nullptr), syntax.separator};
      VarId v = fresh_var();
      aggregates->push_back({v, std::move(agg)});
      return var_expr(v);
    }
    auto out = std::make_shared<Expr>();
    out->kind = e->kind;
    out->var = e->var;
    out->value = e->value;
    out->fn = e->fn;
    out->iri = e->iri;
    out->args.reserve(e->args.size());
    for (const auto& a : e->args) out->args.push_back(translate_expr(a, aggregates));
    // A group pattern inside the expression is translated as a full group with its own scope
    // rules.
    if (e->group) out->pattern = translate_group(*e->group);
    return out;
  }

  // Variables a translated expression reads (aggregates are read through their variables).
  void expr_vars(const ExprPtr& e, std::vector<VarId>& out) {
    if (!e) return;
    if (e->kind == ExprKind::Var) add_var(out, e->var);
    for (const auto& a : e->args) expr_vars(a, out);
  }

  // ---- graph patterns ----------------------------------------------------------------------------------------

  void translate_path(const Node& s, const Path& path, const Node& o, Bgp& bgp, std::vector<PatternPtr>& steps) {
    switch (path.kind) {
      case Path::Kind::Link: {
        TriplePattern t;
        t.s = s;
        t.p.term = path.iri;
        t.o = o;
        bgp.triples.push_back(std::move(t));
        return;
      }
      case Path::Kind::Inverse:
        // An inverse path swaps subject and object and translates its single part.
        translate_path(o, path.parts[0], s, bgp, steps);
        return;
      case Path::Kind::Sequence: {
        Node from = s;
        // For ?s :a/:b/:c ?o this adds ?s :a _1, _1 :b _2 and _2 :c ?o, where _1 and _2 are fresh
        // hidden variables. Only the last part ends at o.
        for (std::size_t k = 0; k < path.parts.size(); ++k) {
          Node to;
          if (k + 1 == path.parts.size()) to = o;
          else to.var = fresh_var();
          translate_path(from, path.parts[k], to, bgp, steps);
          from = to;
        }
        return;
      }
      default:
        steps.push_back(make_pattern(PathStep{s, path, o}));
        return;
    }
  }

  PatternPtr translate_triples(const std::vector<TripleSyntax>& triples) {
    Bgp bgp;
    std::vector<PatternPtr> steps;
    for (const auto& t : triples) {
      if (t.path) translate_path(t.s, *t.path, t.o, bgp, steps);
      else bgp.triples.push_back(TriplePattern{t.s, t.p, t.o});
    }
    PatternPtr g = make_pattern(std::move(bgp));
    // Path steps are joined after the whole Bgp, so every plain triple of the block, including
    // those from simple paths, stays in one Bgp.
    for (auto& s : steps) g = join(g, s);
    return g;
  }

  static PatternPtr inline_data(const DataBlock& block) { return make_pattern(InlineData{block.vars, block.rows}); }

  // Elements fold left to right into G, starting from the unit. Filters are gathered and wrapped
  // around the whole group at the end, so a FILTER applies to all of its group wherever it
  // appears.
  PatternPtr translate_group(const GroupPattern& g) {
    using K = GroupElem::Kind;
    PatternPtr G = make_pattern(Bgp{});
    std::vector<ExprPtr> filters;
    std::vector<VarId> scope;
    for (const auto& e : g.elems) {
      switch (e.kind) {
        case K::Triples:
          G = join(G, translate_triples(e.triples));
          break;
        case K::Filter:
          filters.push_back(translate_expr(e.expr, nullptr));
          break;
        case K::Optional: {
          // The optional group's own filters become the left join's condition.
          PatternPtr A = translate_group(*e.groups[0]);
          // A Filter that comes back from the optional group is unwrapped. Its input becomes the
          // right side and its conditions become the LeftJoin's condition.
          if (const Filter* f = A->as<Filter>()) G = make_pattern(LeftJoin{G, f->input, f->conditions});
          else G = make_pattern(LeftJoin{G, A, {}});
          break;
        }
        case K::Minus:
          G = make_pattern(Minus{G, translate_group(*e.groups[0])});
          break;
        case K::Bind: {
          // BIND may not reuse a variable bound by an earlier element of the same group.
          if (std::find(scope.begin(), scope.end(), e.var) != scope.end())
            fail(fmt::format("BIND assigns ?{}, which is already in scope", name(e.var)));
          G = make_pattern(Extend{G, e.var, translate_expr(e.expr, nullptr)});
          break;
        }
        case K::Values:
          G = join(G, inline_data(*e.table));
          break;
        case K::SubSelect:
          G = join(G, translate_select(*e.select, nullptr));
          break;
        case K::Union: {
          PatternPtr u = translate_group(*e.groups[0]);
          // Branches nest to the left: three branches give Union(Union(A, B), C).
          for (std::size_t k = 1; k < e.groups.size(); ++k) u = make_pattern(Union{u, translate_group(*e.groups[k])});
          G = join(G, u);
          break;
        }
        case K::Group: {
          // A nested group stays a join operand, so that an OPTIONAL around it keeps the filter inside.
          PatternPtr inner = translate_group(*e.groups[0]);
          // Plain join would drop the unit and return the inner Filter itself, which an enclosing
          // OPTIONAL would then turn into its condition. The explicit Join keeps the Filter
          // wrapped.
          if (is_unit(G) && inner->is<Filter>()) G = make_pattern(Join{G, inner});
          else G = join(G, inner);
          break;
        }
        case K::Graph:
          G = join(G, make_pattern(Graph{e.graph, translate_group(*e.groups[0])}));
          break;
        case K::Service:
          G = join(G, make_pattern(Service{e.graph, e.silent, translate_group(*e.groups[0])}));
          break;
      }
      // Scope grows only after the element is handled, so a BIND sees only the variables of the
      // elements before it.
      scope_of(e, scope);
    }
    if (!filters.empty()) G = make_pattern(Filter{G, std::move(filters)});
    return G;
  }

  // Stacks the operators in a fixed order: the WHERE pattern, then Group, HAVING filter, VALUES,
  // one Extend per expression item, ORDER BY, Project, DISTINCT or REDUCED, and Slice.
  PatternPtr translate_select(const SelectSyntax& s, std::vector<VarId>* projection_out) {
    PatternPtr G = translate_group(*s.where);
    std::vector<VarId> where_scope;
    scope_of(*s.where, where_scope);

    // Items, HAVING and ORDER BY share one aggregate list, so the single Group computes every
    // aggregate.
    Aggregates aggregates;
    std::vector<ExprPtr> items(s.items.size());
    for (std::size_t k = 0; k < s.items.size(); ++k) items[k] = translate_expr(s.items[k].expr, &aggregates);
    std::vector<ExprPtr> having;
    for (const auto& h : s.having) having.push_back(translate_expr(h, &aggregates));
    std::vector<OrderKey> order;
    for (const auto& [e, desc] : s.order_by) order.push_back({translate_expr(e, &aggregates), desc});

    // Any aggregate makes the query grouped even with no GROUP BY clause, in which case the Group
    // has no keys.
    bool grouped = s.has_group_by || !aggregates.empty();
    if (grouped) {
      if (s.star && q_.form == QueryForm::Select) fail("SELECT * is not allowed with GROUP BY or aggregates");
      Group group;
      group.input = G;
      std::vector<VarId> visible;
      for (const auto& [v, e] : s.group_by) {
        ExprPtr key;
        VarId kv = v;
        // A bare variable key keeps its name. An expression key binds its AS variable, which must
        // not be in WHERE's scope, or else a fresh hidden variable.
        if (!e) {
          key = var_expr(v);
        } else {
          key = translate_expr(e, nullptr);
          if (kv < 0) kv = fresh_var();
          else if (std::find(where_scope.begin(), where_scope.end(), kv) != where_scope.end())
            fail(fmt::format("GROUP BY assigns ?{}, which is already in scope", name(kv)));
        }
        group.key_vars.push_back(kv);
        group.keys.push_back(std::move(key));
        add_var(visible, kv);
      }
      group.aggregates = aggregates;
      // An expression item may read only grouping keys, aggregate variables and the variables of
      // earlier items. A bare variable item must itself be a key.
      for (std::size_t k = 0; k < s.items.size(); ++k) {
        std::vector<VarId> used;
        if (items[k]) expr_vars(items[k], used);
        else used.push_back(s.items[k].var);
        for (VarId u : used) {
          bool ok = std::find(visible.begin(), visible.end(), u) != visible.end() ||
                    std::any_of(aggregates.begin(), aggregates.end(), [&](auto& a) { return a.first == u; });
          if (!ok) fail(fmt::format("?{} is neither grouped nor aggregated", name(u)));
        }
        // Making the item's variable visible afterwards lets later items read it. For example, in
        // SELECT (COUNT(*) AS ?n) (?n * 2 AS ?m), ?m may read ?n.
        if (items[k]) add_var(visible, s.items[k].var);
      }
      G = make_pattern(std::move(group));
    }
    if (!having.empty()) G = make_pattern(Filter{G, having});
    if (s.values) G = join(G, inline_data(*s.values));
    std::vector<VarId> assigned;
    for (std::size_t k = 0; k < s.items.size(); ++k) {
      if (!items[k]) continue;
      VarId v = s.items[k].var;
      // The variable of an expression item must be new to both WHERE's scope and the earlier
      // items.
      if (std::find(where_scope.begin(), where_scope.end(), v) != where_scope.end() ||
          std::find(assigned.begin(), assigned.end(), v) != assigned.end())
        fail(fmt::format("SELECT assigns ?{}, which is already in scope", name(v)));
      assigned.push_back(v);
      G = make_pattern(Extend{G, v, items[k]});
    }
    if (!order.empty()) G = make_pattern(OrderBy{G, order});
    // The other query forms read every variable of the pattern, blank-node variables included.
    if (projection_out == nullptr || q_.form == QueryForm::Select) {
      std::vector<VarId> vars = projected_of(s);
      if (projection_out) *projection_out = vars;
      G = make_pattern(Project{G, std::move(vars)});
    } else {
      *projection_out = projected_of(s);
    }
    if (s.distinct) G = make_pattern(Distinct{G});
    else if (s.reduced) G = make_pattern(Reduced{G});
    // A negative limit means no limit, so a zero offset with no limit adds no Slice.
    if (s.limit >= 0 || s.offset > 0) G = make_pattern(Slice{G, s.offset, s.limit});
    return G;
  }

  QuerySyntax& q_;
};

}  // namespace

// Takes the syntax by value, because translation appends fresh variable names to it.
std::expected<Query, Error> translate_query(QuerySyntax syntax) { return Translator(syntax).run(); }

}  // namespace sparql::detail
