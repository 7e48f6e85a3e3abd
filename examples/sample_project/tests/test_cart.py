from shop.cart import Cart, Item


def test_total_includes_tax():
    cart = Cart([Item("tea", 2.0, 3)])
    assert cart.total() == 7.2
