#pragma once

namespace quillmere {

// Interactive subscriptions serve something the user looks at and pause while
// the user is away; background ones (history recording) always run.
enum class SubscriptionKind { interactive, background };

}  // namespace quillmere
