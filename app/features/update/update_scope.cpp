/*
 * Gives the attached type a lookup for the nearest UpdateScope above an item.
 */
#include "update_scope.h"

namespace norv {

UpdateScopeAttached::UpdateScopeAttached(QObject* attachee)
    : ControllerScopeAttached(attachee, [](const QObject* context) -> ControllerScope* {
          return ControllerScope::nearest<UpdateScope>(context);
      })
{
}

} // namespace norv
