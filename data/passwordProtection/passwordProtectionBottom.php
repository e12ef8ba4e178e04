<?php
// Included by a protected page inside its content, after the content box opens. A page reaches
// this point only when passwordProtectionTop.php let it through, and the login lasts until the
// browser closes, so there is nothing to add to the page here; the file stays so that pages
// exported earlier, which include it, keep working.
