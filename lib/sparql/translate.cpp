// Translation of the syntax tree into the algebra, with the scope rules that the grammar alone does not enforce.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "sparql/syntax.hpp"

namespace sparql::detail {
namespace {

PatternPtr make(PatternKind kind) {
  auto p = std::make_shared<Pattern>();
  p->kind = kind;
  return p;
}

bool is_unit(const PatternPtr& p) { return p->kind == PatternKind::Bgp && p->triples.empty(); }

PatternPtr join(PatternPtr a, PatternPtr b) {
  if (is_unit(a)) return b;
  if (is_unit(b)) return a;
  if (a->kind == PatternKind::Bgp && b->kind == PatternKind::Bgp) {
    auto m = std::make_shared<Pattern>(*a);
    m->triples.insert(m->triples.end(), b->triples.begin(), b->triples.end());
    return m;
  }
  auto j = make(PatternKind::Join);
  j->a = std::move(a);
  j->b = std::move(b);
  return j;
}

void add_var(std::vector<VarId>& vars, VarId v) {
  if (v >= 0 && std::find(vars.begin(), vars.end(), v) == vars.end()) vars.push_back(v);
}

void node_vars(const Node& n, std::vector<VarId>& out) { add_var(out, n.var); }

class Translator {
 public:
  explicit Translator(QuerySyntax& q) : q_(q) {}

  std::expected<Query, Error> run() {
    try {
      Query out;
      out.form = q_.form;
      out.has_dataset = q_.has_dataset;
      out.construct_template = q_.construct_template;
      out.describe = q_.describe;
      out.describe_all = q_.describe_all;
      out.base_iri = q_.base_iri;
      out.pattern = translate_select(q_.select, &out.projection);
      out.var_names = q_.var_names;
      return out;
    } catch (const Error& e) {
      return std::unexpected(e);
    }
  }

 private:
  [[noreturn]] void fail(std::string msg) { throw Error{std::move(msg)}; }

  const std::string& name(VarId v) const { return q_.var_names[v]; }
  bool hidden(VarId v) const { return name(v).starts_with(' '); }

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
      case K::Filter:
      case K::Minus:
        break;
      case K::Bind:
        add_var(out, e.var);
        break;
      case K::Values:
        for (VarId v : e.table->vars) add_var(out, v);
        break;
      case K::SubSelect:
        for (VarId v : projected_of(*e.select)) add_var(out, v);
        break;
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

  ExprPtr translate_expr(const ExprPtr& e, std::vector<std::pair<VarId, ExprPtr>>* aggregates) {
    if (!e) return e;
    if (e->kind == ExprKind::Aggregate) {
      if (!aggregates) fail("aggregate used outside SELECT, HAVING or ORDER BY");
      auto agg = std::make_shared<Expr>(*e);
      for (auto& a : agg->args) a = translate_expr(a, nullptr);
      VarId v = fresh_var();
      aggregates->push_back({v, agg});
      auto ref = std::make_shared<Expr>();
      ref->kind = ExprKind::Var;
      ref->var = v;
      return ref;
    }
    auto out = std::make_shared<Expr>(*e);
    for (auto& a : out->args) a = translate_expr(a, aggregates);
    if (e->pattern_syntax) {
      out->pattern = translate_group(*e->pattern_syntax);
      out->pattern_syntax.reset();
    }
    return out;
  }

  // Variables an expression reads outside aggregates.
  void expr_vars(const ExprPtr& e, std::vector<VarId>& out) {
    if (!e || e->kind == ExprKind::Aggregate) return;
    if (e->kind == ExprKind::Var) add_var(out, e->var);
    for (const auto& a : e->args) expr_vars(a, out);
  }

  // ---- graph patterns ----------------------------------------------------------------------------------------

  void translate_path(const Node& s, const Path& path, const Node& o, PatternPtr& bgp, std::vector<PatternPtr>& steps) {
    switch (path.kind) {
      case Path::Kind::Link: {
        TriplePattern t;
        t.s = s;
        t.p.term = path.iri;
        t.o = o;
        bgp->triples.push_back(std::move(t));
        return;
      }
      case Path::Kind::Inverse:
        translate_path(o, path.parts[0], s, bgp, steps);
        return;
      case Path::Kind::Sequence: {
        Node from = s;
        for (std::size_t k = 0; k < path.parts.size(); ++k) {
          Node to;
          if (k + 1 == path.parts.size()) to = o;
          else to.var = fresh_var();
          translate_path(from, path.parts[k], to, bgp, steps);
          from = to;
        }
        return;
      }
      default: {
        auto step = make(PatternKind::PathStep);
        TriplePattern t;
        t.s = s;
        t.o = o;
        t.path = std::make_shared<Path>(path);
        step->triples.push_back(std::move(t));
        steps.push_back(std::move(step));
        return;
      }
    }
  }

  PatternPtr translate_triples(const std::vector<TriplePattern>& triples) {
    auto bgp = make(PatternKind::Bgp);
    std::vector<PatternPtr> steps;
    for (const auto& t : triples) {
      if (t.path) translate_path(t.s, *t.path, t.o, bgp, steps);
      else bgp->triples.push_back(t);
    }
    PatternPtr g = bgp;
    for (auto& s : steps) g = join(g, s);
    return g;
  }

  PatternPtr translate_group(const GroupPattern& g) {
    using K = GroupElem::Kind;
    PatternPtr G = make(PatternKind::Bgp);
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
          PatternPtr A = translate_group(*e.groups[0]);
          auto lj = make(PatternKind::LeftJoin);
          lj->a = G;
          if (A->kind == PatternKind::Filter) {
            lj->b = A->a;
            lj->exprs = A->exprs;
          } else {
            lj->b = A;
          }
          G = lj;
          break;
        }
        case K::Minus: {
          auto m = make(PatternKind::Minus);
          m->a = G;
          m->b = translate_group(*e.groups[0]);
          G = m;
          break;
        }
        case K::Bind: {
          if (std::find(scope.begin(), scope.end(), e.var) != scope.end())
            fail(fmt::format("BIND assigns ?{}, which is already in scope", name(e.var)));
          auto x = make(PatternKind::Extend);
          x->a = G;
          x->var = e.var;
          x->exprs.push_back(translate_expr(e.expr, nullptr));
          G = x;
          break;
        }
        case K::Values:
          G = join(G, e.table);
          break;
        case K::SubSelect:
          G = join(G, translate_select(*e.select, nullptr));
          break;
        case K::Union: {
          PatternPtr u = translate_group(*e.groups[0]);
          for (std::size_t k = 1; k < e.groups.size(); ++k) {
            auto next = make(PatternKind::Union);
            next->a = u;
            next->b = translate_group(*e.groups[k]);
            u = next;
          }
          G = join(G, u);
          break;
        }
        case K::Group: {
          // A nested group stays a join operand, so that an OPTIONAL around it keeps the filter inside.
          PatternPtr inner = translate_group(*e.groups[0]);
          if (is_unit(G) && inner->kind == PatternKind::Filter) {
            auto j = make(PatternKind::Join);
            j->a = G;
            j->b = inner;
            G = j;
          } else {
            G = join(G, inner);
          }
          break;
        }
        case K::Graph:
        case K::Service: {
          auto x = make(e.kind == K::Graph ? PatternKind::Graph : PatternKind::Service);
          x->graph = e.graph;
          x->silent = e.silent;
          x->a = translate_group(*e.groups[0]);
          G = join(G, x);
          break;
        }
      }
      scope_of(e, scope);
    }
    if (!filters.empty()) {
      auto f = make(PatternKind::Filter);
      f->a = G;
      f->exprs = std::move(filters);
      G = f;
    }
    return G;
  }

  PatternPtr translate_select(const SelectSyntax& s, std::vector<VarId>* projection_out) {
    PatternPtr G = translate_group(*s.where);
    std::vector<VarId> where_scope;
    scope_of(*s.where, where_scope);

    std::vector<std::pair<VarId, ExprPtr>> aggregates;
    std::vector<ExprPtr> items(s.items.size());
    for (std::size_t k = 0; k < s.items.size(); ++k) items[k] = translate_expr(s.items[k].expr, &aggregates);
    std::vector<ExprPtr> having;
    for (const auto& h : s.having) having.push_back(translate_expr(h, &aggregates));
    std::vector<std::pair<ExprPtr, bool>> order;
    for (const auto& [e, desc] : s.order_by) order.push_back({translate_expr(e, &aggregates), desc});

    bool grouped = s.has_group_by || !aggregates.empty();
    if (grouped) {
      if (s.star && q_.form == QueryForm::Select) fail("SELECT * is not allowed with GROUP BY or aggregates");
      auto group = make(PatternKind::Group);
      group->a = G;
      std::vector<VarId> visible;
      for (const auto& [v, e] : s.group_by) {
        ExprPtr key = e;
        VarId kv = v;
        if (!key) {
          key = std::make_shared<Expr>();
          key->kind = ExprKind::Var;
          key->var = v;
        } else {
          key = translate_expr(key, nullptr);
          if (kv < 0) kv = fresh_var();
          else if (std::find(where_scope.begin(), where_scope.end(), kv) != where_scope.end())
            fail(fmt::format("GROUP BY assigns ?{}, which is already in scope", name(kv)));
        }
        group->vars.push_back(kv);
        group->exprs.push_back(key);
        add_var(visible, kv);
      }
      group->aggregates = aggregates;
      for (std::size_t k = 0; k < s.items.size(); ++k) {
        std::vector<VarId> used;
        if (items[k]) expr_vars(items[k], used);
        else used.push_back(s.items[k].var);
        for (VarId u : used) {
          bool ok = std::find(visible.begin(), visible.end(), u) != visible.end() ||
                    std::any_of(aggregates.begin(), aggregates.end(), [&](auto& a) { return a.first == u; });
          if (!ok) fail(fmt::format("?{} is neither grouped nor aggregated", name(u)));
        }
        if (items[k]) add_var(visible, s.items[k].var);
      }
      G = group;
    }
    if (!having.empty()) {
      auto f = make(PatternKind::Filter);
      f->a = G;
      f->exprs = having;
      G = f;
    }
    if (s.values) G = join(G, s.values);
    std::vector<VarId> assigned;
    for (std::size_t k = 0; k < s.items.size(); ++k) {
      if (!items[k]) continue;
      VarId v = s.items[k].var;
      if (std::find(where_scope.begin(), where_scope.end(), v) != where_scope.end() ||
          std::find(assigned.begin(), assigned.end(), v) != assigned.end())
        fail(fmt::format("SELECT assigns ?{}, which is already in scope", name(v)));
      assigned.push_back(v);
      auto x = make(PatternKind::Extend);
      x->a = G;
      x->var = v;
      x->exprs.push_back(items[k]);
      G = x;
    }
    if (!order.empty()) {
      auto o = make(PatternKind::OrderBy);
      o->a = G;
      o->order = order;
      G = o;
    }
    // The other query forms read every variable of the pattern, blank-node variables included.
    if (projection_out == nullptr || q_.form == QueryForm::Select) {
      auto proj = make(PatternKind::Project);
      proj->a = G;
      proj->vars = projected_of(s);
      if (projection_out) *projection_out = proj->vars;
      G = proj;
    } else {
      *projection_out = projected_of(s);
    }
    if (s.distinct || s.reduced) {
      auto d = make(s.distinct ? PatternKind::Distinct : PatternKind::Reduced);
      d->a = G;
      G = d;
    }
    if (s.limit >= 0 || s.offset > 0) {
      auto sl = make(PatternKind::Slice);
      sl->a = G;
      sl->limit = s.limit;
      sl->offset = s.offset;
      G = sl;
    }
    return G;
  }

  QuerySyntax& q_;
};

}  // namespace

std::expected<Query, Error> translate_query(QuerySyntax syntax) { return Translator(syntax).run(); }

}  // namespace sparql::detail
