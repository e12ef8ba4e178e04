<?php
// The shop's products, written by the site build: per product its name, its price as a decimal
// text with two decimals and its tax table (rows of country, rate and rate with a VAT id).
$products = array();
?>
