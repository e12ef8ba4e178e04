<?php
// A preview has no server: the shop's product list stays empty, and the page's script shows the
// cart from what the buy buttons carry.
$products = array();
?>
