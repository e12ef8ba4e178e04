<?php
// The cart button's badge: the number of items in the cart and, for a text button, its caption
// with that number and the total, both from the server's figures. The browser posts the cart
// (product ids and quantities) as "cart"; the answer is JSON.
define('SHOP_INCLUDED', true);
$badge = array(
  'class' => "<!%PLACEHOLDER#1%!>",
  'caption' => "<!%PLACEHOLDER#2%!>",
  'caption1' => "<!%PLACEHOLDER#3%!>",
);
$badgeId = preg_match('/^badge(\d+)\.php$/D', basename(__FILE__), $m) ? $m[1] : '0';
require __DIR__ . '/checkout' . $badgeId . '.php';
// The badge comes with the pages of the site: once it is answered, its request follows a few of
// the shop's open matters that are due, as every request of the checkout does.
sv_answer_begin();
sv_after_answer(sv_matters_follower(shop_matters_store(), 'shop_matter_run'));

// "%s" stands for the count first, then for the total; further ones stay.
function badge_caption($caption, $count, $total) {
  $at = strpos($caption, '%s');
  if ($at === false) return $caption;
  $caption = substr_replace($caption, $count, $at, 2);
  $next = strpos($caption, '%s', $at + strlen($count));
  return $next === false ? $caption : substr_replace($caption, $total, $next, 2);
}

$error = '';
$cart = shop_param('cart', 100000);
if ($cart === null) $error = 'The cart was malformed.';
$lines = ($error !== '' || $cart === '' || $cart === '{}' || $cart === '[]') ? array() : shop_read_cart($cart, $error);
if ($error !== '') {
  shop_json(array('error' => shop_plain($error)), 400);
} else {
  $figures = shop_figures($lines, 0, 0, false);
  $count = 0;
  foreach ($figures['lines'] as $line) $count += $line['quantity'];
  $caption = $count == 1 ? $badge['caption1'] : $badge['caption'];
  shop_json(array('count' => $count, 'total' => shop_money($figures['total']), 'class' => $badge['class'],
                  'caption' => $caption === '' ? '' : badge_caption($caption, (string)$count, shop_money($figures['total']))));
}
?>
