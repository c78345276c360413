// The four forms of a query. The public interface and every stage of the engine name a query's form alike, so it
// stands on its own, apart from the public header.
#pragma once

namespace sparql {

enum class QueryForm { Select, Ask, Construct, Describe };

}  // namespace sparql
