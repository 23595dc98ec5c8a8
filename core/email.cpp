#include "email.h"

namespace ap {

bool IsValidEmail(TextView email) { return email.find(u'@') != TextView::npos; }

}  // namespace ap
